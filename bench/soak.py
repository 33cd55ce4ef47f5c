#!/usr/bin/env python3
"""A long run with the panel shown: does TALVOR keep its memory and its files?

Runs build/rigsim --pace (every byte takes its 4800-baud 8N2 time) and
build/talvor in a tmux pane of 80x25 with the status panel shown. A script,
SOAK.RUN, tunes both VFOs, switches modes, steps, moves RIT, loads memories
from a file and selects and reads memory channels. Scripts nest at most 16
deep, so the driver types RUN SOAK again each time the prompt comes back,
until SOAK_SECONDS (default 1800) have passed; then EXIT.

Every 10 s it samples TALVOR's resident size (VmRSS) and its open
descriptors (/proc/PID/fd). It passes when
  - TALVOR ran to the end and EXIT ended it with status 0,
  - every run of the script came back to the prompt within RUN_LIMIT seconds
    and nothing on the screen ever said "Error", "Warning" or "not responding",
  - the resident size at the end is within 1 MB of that after the first minute
    (after half the run when it is shorter than two minutes),
  - the descriptors at the end are those after the first minute.

With SOAK_CLIENT=1 TALVOR also serves the rig (TALVOR_SERVE) and a client
polls v, s, f, m and t every second, as a logging program would; every one
of its requests must get an answer within CLIENT_LIMIT seconds that is no
error (RPRT -5 aside, a read that timed out on the paced line).

    SOAK_SECONDS=1800 [SOAK_CLIENT=1] python3 bench/soak.py [build-dir]
"""
import os, re, shutil, socket, subprocess, sys, tempfile, threading, time

SECONDS = int(os.environ.get("SOAK_SECONDS", "1800"))
BASELINE = 60 if SECONDS >= 120 else SECONDS / 2
SAMPLE_EVERY = 10
RUN_LIMIT = 120
RSS_SLACK_KB = 1024
CLIENT = os.environ.get("SOAK_CLIENT", "") == "1"
CLIENT_LIMIT = 10
POLL = ["v", "s VFOA", "f VFOA", "m VFOA", "t VFOA"]

SCRIPT = """* The soak: tune, switch modes, step, RIT, memories
VFO A 7050
MODE LSB
VFO B 14250
MODE USB
STEP 100
UP 5
DOWN 5
RIT ON
RIT UP 3
RIT DOWN 3
RIT OFF
MEMORY GET SOAK
MEMORY 3
MEMORY
MEMORY 7
VFO A
VFO A 3550
MODE CW
VFO B
MODE TOGGLE
VFO A 21200
MODE USB
IDENT
"""

MEMORIES = "".join(f"{3500 + i * 175},5\t{'LSB' if i % 2 else 'CW'}\t;soak channel {i}\r\n"
                   for i in range(12))

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
tmp = tempfile.mkdtemp(prefix="talvor-soak.")
sock = f"talvor-soak-{os.getpid()}"


def tmux(*args):
    return subprocess.run(["tmux", "-L", sock, *args], capture_output=True, text=True,
                          env={**os.environ, "TERM": "xterm-256color"}).stdout


def screen():
    return tmux("capture-pane", "-p")


def fmt(f):
    return tmux("display-message", "-p", f).strip()


def talvor_pid():
    shell = fmt("#{pane_pid}")
    out = subprocess.run(["pgrep", "-P", shell, "-x", "talvor"], capture_output=True, text=True).stdout
    return int(out.split()[0]) if out.split() else None


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def fds(pid):
    return sorted(os.readlink(f"/proc/{pid}/fd/{n}") for n in os.listdir(f"/proc/{pid}/fd"))


def lk0_count(log):
    with open(log) as f:
        return sum(1 for line in f if line.rstrip("\n").endswith(" LK0"))


def commands(log):
    with open(log) as f:
        return sum(1 for _ in f)


def at_empty_prompt():
    # The cursor stands right after "TS-440 CI > " on a line with nothing typed.
    y, x = int(fmt("#{cursor_y}")), int(fmt("#{cursor_x}"))
    lines = screen().split("\n")
    return y < len(lines) and lines[y].rstrip() == "TS-440 CI >" and x == len("TS-440 CI > ")


def wait(test, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if test():
            return True
        time.sleep(0.1)
    return False


BAD = re.compile(r"Error|Warning|not responding")
failures = []
sim = None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Client(threading.Thread):
    """A station program's rig poll: one request at a time, each answered whole."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.port, self.stop = port, threading.Event()
        self.requests, self.errors, self.slowest, self.problems = 0, 0, 0.0, []

    def answer(self, f, request):
        # A get answers with its values, one a line; "s" gives two, "m" two.
        lines = {"v": 1, "s VFOA": 2, "f VFOA": 1, "m VFOA": 2, "t VFOA": 1}[request]
        got = []
        while len(got) < lines:
            line = f.readline()
            if not line:
                raise ConnectionError("the server closed the connection")
            got.append(line.rstrip("\n"))
            if got[-1].startswith("RPRT"):
                break
        return got

    def run(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=CLIENT_LIMIT) as c:
                f = c.makefile("r")
                while not self.stop.is_set():
                    for request in POLL:
                        t0 = time.time()
                        c.sendall((request + "\n").encode())
                        got = self.answer(f, request)
                        self.slowest = max(self.slowest, time.time() - t0)
                        self.requests += 1
                        if got[-1].startswith("RPRT") and got[-1] != "RPRT -5":
                            self.errors += 1
                            self.problems.append(f"{request}: {got}")
                    self.stop.wait(1.0)
                c.sendall(b"q\n")
        except Exception as e:  # a time-out or a closed connection ends the soak's client
            self.problems.append(f"client: {e!r}")
try:
    with open(os.path.join(tmp, "SOAK.RUN"), "w") as f:
        f.write(SCRIPT)
    with open(os.path.join(tmp, "SOAK.MEM"), "w", newline="") as f:
        f.write(MEMORIES)
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "TALVOR.ID"), tmp)
    state = os.path.join(tmp, "rig.state")
    with open(state, "w") as f:
        f.write("model 004\n")
        for i in range(100):
            f.write(f"memory {i} {7_000_000 + i * 1000} 1 00000\n")
    port, log = os.path.join(tmp, "port"), os.path.join(tmp, "rig.log")
    sim = subprocess.Popen([os.path.join(build, "rigsim"), "--pace", "--state", state, "--log", log,
                            "--link", port], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    sim.stdout.readline()  # the slave's path: the line is ready

    end_file = os.path.join(tmp, "end")
    serve = free_port() if CLIENT else None
    serving = f"TALVOR_SERVE={serve} " if serve else ""
    tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "env", "TERM=tmux-256color",
         "sh", "-c", f"cd '{tmp}' && {serving}TALVOR='{tmp}' TALVOR_COM1='{port}' '{build}/talvor' 1; "
         f"echo $? > '{end_file}'; sleep 3600")
    if not wait(lambda: " CI >" in screen(), 15):
        sys.exit("TALVOR did not reach its prompt:\n" + screen())
    pid = talvor_pid()
    tmux("send-keys", "-l", "INFORMATION ON")
    tmux("send-keys", "Enter")
    if not wait(lambda: "INFORMATION:" in screen(), 10):
        sys.exit("no panel:\n" + screen())

    client = None
    if serve:
        client = Client(serve)
        client.start()

    start = time.time()
    samples = []  # (seconds, rss kB, descriptors)
    baseline = None
    runs = 0
    longest = 0.0
    next_sample = start
    while time.time() - start < SECONDS:
        before = lk0_count(log)
        t0 = time.time()
        tmux("send-keys", "-l", "RUN SOAK")
        tmux("send-keys", "Enter")
        # The script's GET unlocks once; then the rest of it, then the prompt.
        done = wait(lambda: lk0_count(log) > before and at_empty_prompt(), RUN_LIMIT)
        took = time.time() - t0
        shown = screen()
        if BAD.search(shown):
            failures.append(f"run {runs + 1}: the screen says\n{shown}")
            break
        if not done:
            failures.append(f"run {runs + 1} did not come back within {RUN_LIMIT} s:\n{shown}")
            break
        if os.path.exists(end_file):
            failures.append("TALVOR ended during the soak:\n" + shown)
            break
        runs += 1
        longest = max(longest, took)
        now = time.time()
        if now >= next_sample:
            samples.append((now - start, rss_kb(pid), fds(pid)))
            next_sample = now + SAMPLE_EVERY
        if baseline is None and now - start >= BASELINE:
            baseline = (now - start, rss_kb(pid), fds(pid))

    final = (time.time() - start, rss_kb(pid), fds(pid)) if not failures else None
    if client:
        client.stop.set()
        client.join(CLIENT_LIMIT + 2)
    tmux("send-keys", "-l", "EXIT")
    tmux("send-keys", "Enter")
    wait(lambda: os.path.exists(end_file) and open(end_file).read().strip() != "", 15)
    status = open(end_file).read().strip() if os.path.exists(end_file) else "none"
    sim.terminate()
    sim.wait()

    print(f"soak: {SECONDS} s asked, {runs} runs of SOAK.RUN, {commands(log)} commands to the rig, "
          f"longest run {longest:.1f} s, exit status {status}")
    if samples:
        rss = [s[1] for s in samples]
        print(f"  resident size: first sample {rss[0]} kB, min {min(rss)} kB, max {max(rss)} kB")
    if baseline and final:
        print(f"  after {baseline[0]:.0f} s: {baseline[1]} kB, {len(baseline[2])} descriptors")
        print(f"  at the end ({final[0]:.0f} s): {final[1]} kB, {len(final[2])} descriptors")
        if final[1] - baseline[1] > RSS_SLACK_KB:
            failures.append(f"resident size grew by {final[1] - baseline[1]} kB")
        if final[2] != baseline[2]:
            failures.append(f"descriptors: {baseline[2]} then {final[2]}")
    elif not failures:
        failures.append("no baseline sample was taken")
    if client:
        print(f"  client: {client.requests} requests, {client.errors} errors, "
              f"slowest answer {client.slowest:.2f} s")
        if client.problems:
            failures.append("client: " + "; ".join(client.problems[:5]))
        if client.slowest > CLIENT_LIMIT:
            failures.append(f"an answer took {client.slowest:.1f} s")
    if status != "0":
        failures.append(f"EXIT ended TALVOR with status {status}")
    for f in failures:
        print("FAIL: " + f)
    sys.exit(1 if failures else 0)
finally:
    if sim and sim.poll() is None:
        sim.terminate()
        sim.wait()
    tmux("kill-server")
    shutil.rmtree(tmp, ignore_errors=True)
