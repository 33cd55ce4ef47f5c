"""What the benchmarks share: the paced simulator, TALVOR on a terminal the
benchmark owns, the simulator's timing record, and the way figures are printed.

Times are CLOCK_MONOTONIC nanoseconds (time.monotonic_ns()), the clock of
rigsim's timing record, so that the two can be compared.
"""
import fcntl, os, select, shutil, signal, statistics, struct, subprocess, tempfile, termios, time

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")
RUNS = int(os.environ.get("BENCH_RUNS", "5"))


def char_ns(baud=4800, framing="8N2"):
    """Wire time of one character: start bit, 8 data bits, 1 or 2 stop bits."""
    bits = 11 if framing == "8N2" else 10
    return bits * 1_000_000_000 / baud


def median(values):
    return statistics.median(values) if values else float("nan")


def percentile(values, p):
    """The p-th percentile (0-100) by the nearest rank."""
    if not values:
        return float("nan")
    ordered = sorted(values)
    rank = max(0, min(len(ordered) - 1, int(round(p / 100 * len(ordered) + 0.5)) - 1))
    return ordered[rank]


def report(figure, value, goal, wire=None, extra=""):
    """One line per figure: the figure, the measured value, the goal, the wire time."""
    line = f"{figure:<44} {value:<26} goal {goal}"
    if wire is not None:
        line += f"  wire {wire}"
    if extra:
        line += f"  ({extra})"
    print(line, flush=True)


class DataDir:
    """A program directory of the benchmark's own: the shipped TALVOR.ID and
    TALVOR.HLP, and the shipped TALVOR.RUN only when asked for."""

    def __init__(self, startup=False, files=None):
        self.path = tempfile.mkdtemp(prefix="talvor-bench.")
        for name in ("TALVOR.ID", "TALVOR.HLP") + (("TALVOR.RUN",) if startup else ()):
            shutil.copy(os.path.join(DATA, name), self.path)
        for name, text in (files or {}).items():
            mode = "wb" if isinstance(text, bytes) else "w"
            with open(os.path.join(self.path, name), mode) as f:
                f.write(text)

    def file(self, name):
        return os.path.join(self.path, name)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def filled_state(path, model="004", channels=100, split_from=90):
    """A rig state with every channel filled, channels from `split_from` on
    with transmit data of their own."""
    with open(path, "w") as f:
        f.write(f"model {model}\n")
        for i in range(channels):
            f.write(f"memory {i} {1_800_000 + i * 281_350} {1 + i % 6} 00000\n")
        for i in range(split_from, channels):
            f.write(f"memorytx {i} {14_000_000 + i * 1_010} {1 + i % 6} 00000\n")


class Event:
    """One line of the timing record: a command the rig read ("C") or an
    answer it wrote ("A"), in microseconds."""
    __slots__ = ("kind", "first", "last", "end", "text")

    def __init__(self, kind, first, last, end, text):
        self.kind, self.first, self.last, self.end, self.text = kind, first, last, end, text

    def __repr__(self):
        return f"{self.kind} {self.first} {self.last} {self.end} {self.text}"


def record_length(text):
    """Characters of a record text: each \\xNN stands for one byte."""
    return len(text) - 3 * text.count("\\x")


def wire_chars(events):
    """Every character the events put on the line, each ";" counted."""
    return sum(record_length(e.text) + 1 for e in events)


def events_between(events, start_ns, last_command, from_command=None):
    """The events from the first command heard after `start_ns` (or the first
    `from_command` after it) through the first `last_command` after that."""
    start_us = start_ns // 1000
    picked = []
    for e in events:
        if not picked:
            if e.kind != "C" or e.first < start_us:
                continue
            if from_command is not None and e.text != from_command:
                continue
        picked.append(e)
        if e.kind == "C" and e.text == last_command and len(picked) > 1:
            break
    return picked


def read_timing(path):
    events = []
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split(" ", 4)
            if len(parts) < 4:
                continue
            kind = parts[0]
            if kind == "C":
                first, last, end = int(parts[1]), int(parts[2]), int(parts[3])
                text = parts[4] if len(parts) > 4 else ""
            else:
                first, last = int(parts[1]), int(parts[2])
                end = last
                text = " ".join(parts[3:])
            events.append(Event(kind, first, last, end, text))
    return events


class Rig:
    """rigsim on a pseudo-terminal, paced unless told otherwise, with a timing
    record. Stop() ends it, after which Timing() reads the record."""

    def __init__(self, build, workdir, pace=True, baud=None, framing=None, state=None,
                 model=None, extra=(), timing=True):
        self.port = os.path.join(workdir, "rig")
        self.timing = os.path.join(workdir, "rig.timing")
        self.log = os.path.join(workdir, "rig.log")
        self.baud, self.framing = baud or 4800, framing or "8N2"
        args = [os.path.join(build, "rigsim"), "--link", self.port, "--log", self.log]
        if timing:
            args += ["--timing", self.timing]
        if pace:
            args.append("--pace")
        if baud:
            args += ["--baud", str(baud)]
        if framing:
            args += ["--framing", framing]
        if state:
            args += ["--state", state]
        if model:
            args += ["--model", model]
        args += list(extra)
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 5
        while not os.path.exists(self.port):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("rigsim did not start")
            time.sleep(0.01)

    def char_ns(self):
        return char_ns(self.baud, self.framing)

    def stop(self):
        """Ends the simulator once its log has been still for 50 ms (2 s at
        the most): what a client wrote just before is heard first. rigsim also
        hears out what its line holds when told to stop."""
        if self.proc.poll() is None:
            self.settle_log()
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(10)

    def settle_log(self, still=0.05, limit=2.0):
        end = time.monotonic() + limit
        size, since = -1, time.monotonic()
        while time.monotonic() < end:
            try:
                now_size = os.path.getsize(self.log)
            except OSError:
                now_size = 0
            if now_size != size:
                size, since = now_size, time.monotonic()
            elif time.monotonic() - since >= still:
                return
            time.sleep(0.005)

    def events(self):
        return read_timing(self.timing)

    def commands(self):
        """The commands of the log so far, written as the rig heard them."""
        try:
            with open(self.log) as f:
                return [line.rstrip("\n").partition(" ")[2] for line in f]
        except FileNotFoundError:
            return []

    def wait_for_count(self, count, seconds=5):
        """Waits until the rig has heard `count` commands in all."""
        end = time.monotonic() + seconds
        while time.monotonic() < end and len(self.commands()) < count:
            time.sleep(0.005)
        return len(self.commands()) >= count

    def wait_for_command(self, text, count=1, seconds=60):
        """Waits until the rig has heard `text` `count` times (the log is
        written at once, the timing record only when the line is idle)."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.commands().count(text) >= count:
                return True
            time.sleep(0.005)
        return False


class Talvor:
    """TALVOR on a pseudo-terminal of 80x25 the benchmark owns (TERM
    xterm-256color). Every read of its output is kept with the time it
    returned."""

    def __init__(self, build, datadir, port, env=None, rows=25, cols=80, cwd=None, argv=None):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        full_env = {k: v for k, v in os.environ.items() if not k.startswith("TALVOR")}
        full_env.update({"TERM": "xterm-256color", "TALVOR": datadir, "TALVOR_COM1": port})
        full_env.update(env or {})
        self.fd = master
        self.output = bytearray()
        self.chunks = []  # (monotonic ns when read returned, bytes)
        self.started_ns = time.monotonic_ns()
        # `argv`: another program in TALVOR's place, on the same terminal.
        argv = argv or [os.path.join(os.path.abspath(build), "talvor"), "1"]
        self.proc = subprocess.Popen(argv,
                                     stdin=slave, stdout=slave, stderr=slave, env=full_env,
                                     cwd=cwd or datadir, start_new_session=True,
                                     preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        # Popen returns once the exec has gone through (its report pipe closes
        # on exec): the program's own time starts about here.
        self.exec_ns = time.monotonic_ns()
        os.close(slave)
        self.pid = self.proc.pid

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], max(0.0, timeout))
        if not ready:
            return None
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        stamp = time.monotonic_ns()
        if data:
            self.output.extend(data)
            self.chunks.append((stamp, data))
        return data

    def wait_for(self, text, seconds, since=0):
        """Reads until `text` stands in the output after offset `since`.
        Returns the time the read that completed it returned, or None."""
        end = time.monotonic() + seconds
        while self.output.find(text, since) < 0:
            data = self._read(end - time.monotonic())
            if not data:
                return None
        return self.chunks[-1][0]

    def drain(self, seconds):
        """Reads for `seconds`; returns (bytes, writes) seen in that time."""
        end = time.monotonic() + seconds
        count, writes = 0, 0
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return count, writes
            data = self._read(left)
            if data == b"":
                return count, writes
            if data:
                count += len(data)
                writes += 1

    def quiet(self, seconds, limit=30):
        """Reads until nothing has come for `seconds`."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if not self._read(seconds):
                return True
        return False

    def settle(self, gap=0.02, limit=10):
        """Reads until nothing has come for `gap` seconds; returns the time the
        last read before that returned (the last byte of the burst of output
        seen so far), or None when nothing has been read at all."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if not self._read(gap):
                break
        return self.chunks[-1][0] if self.chunks else None

    def mark(self):
        return len(self.output)

    def write(self, data):
        """One write() of the whole sequence; returns the time before it."""
        stamp = time.monotonic_ns()
        os.write(self.fd, data)
        return stamp

    def line(self, text):
        return self.write(text.encode() + b"\r")

    def prompt(self, seconds=10, since=0):
        # The screen may put an erase between ">" and the blank after it.
        return self.wait_for(b"CI >", seconds, since)

    def exit(self):
        if self.proc.poll() is None:
            try:
                self.line("EXIT")
            except OSError:
                pass
            self.drain_until_exit(5)
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        os.close(self.fd)

    def drain_until_exit(self, seconds):
        end = time.monotonic() + seconds
        while self.proc.poll() is None and time.monotonic() < end:
            if self._read(0.05) == b"":
                break
        try:
            self.proc.wait(max(0.1, end - time.monotonic()))
        except subprocess.TimeoutExpired:
            pass


def cpu_ns(pid):
    """CPU time the process has had, all its threads, from schedstat."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
            total += int(f.read().split()[0])
    return total


def voluntary_switches(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return -1


def write_calls(pid):
    """write() calls the process has made (/proc/PID/io), to every descriptor."""
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith("syscw:"):
                return int(line.split()[1])
    return -1


def cores():
    return os.cpu_count() or 1


def free_port():
    """A TCP port of 127.0.0.1 that nobody listens on now."""
    import socket
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
