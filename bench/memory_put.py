#!/usr/bin/env python3
"""How close MEMORY PUT comes to the time the line itself needs.

Runs build/rigsim --pace (every byte takes its 4800-baud 8N2 time, 11/4800 s,
in both directions) with all 100 channels of a TS-440S filled, channels 90-99
with transmit data of their own, and build/talvor on a pseudo-terminal of
80x25 with DELAY 0. MEMORY PUT to a new file then makes 110 MR exchanges.

The time taken runs from the first byte of the first MR command to the last
byte of the last MR answer, both read off the simulator's log: it logs each
command when the slot of its ";" has ended, and a paced answer's last byte
leaves 24 slots later. The wire time is what those exchanges need on the
line alone: every command plus ";" and every answer plus ";", 11 bits a
character. The budget is the wire time plus 5%.

    python3 bench/memory_put.py [build-dir]
"""
import fcntl, os, pty, re, select, shutil, struct, subprocess, sys, tempfile, termios, time

SLOT = 11 / 4800          # seconds per character
ANSWER = 23 + 1              # an MR answer and its ";"
BUDGET = 1.05

build = sys.argv[1] if len(sys.argv) > 1 else "build"
tmp = tempfile.mkdtemp(prefix="talvor-bench.")
try:
    port = os.path.join(tmp, "port")
    log = os.path.join(tmp, "rig.log")
    state = os.path.join(tmp, "rig.state")
    with open(state, "w") as f:
        f.write("model 004\n")
        for i in range(100):
            f.write(f"memory {i} {1_800_000 + i * 281_350} {1 + i % 6} 00000\n")
        for i in range(90, 100):
            f.write(f"memorytx {i} {14_000_000 + i * 1_010} {1 + i % 6} 00000\n")
    # A description file of the bench's own: the TS-440S with DELAY 0, and no
    # start-up script, so that nothing but PUT talks to the rig.
    with open(os.path.join(tmp, "TALVOR.ID"), "w") as f:
        f.write("ID004 TS-440S\nNAME TS-440\nMINRXFREQ 100\nMAXRXFREQ 30000\n"
                "MINTXFREQ 1800\nMEMCH 100\nMEMBANKS 1\nMAXMODES 6\nDELAY 0\n")

    sim = subprocess.Popen([os.path.join(build, "rigsim"), "--pace", "--state", state,
                            "--log", log, "--link", port],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(port):
            break
        time.sleep(0.02)

    talvor = os.path.abspath(os.path.join(build, "talvor"))
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(tmp)
        os.environ["TERM"] = os.environ.get("BENCH_TERM", "xterm-256color")
        os.environ["TALVOR_COM1"] = port
        os.environ["TALVOR"] = tmp
        os.execv(talvor, ["talvor", "1"])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    seen = bytearray()

    def wait_for(text, seconds):
        end = time.time() + seconds
        while text not in seen:
            left = end - time.time()
            if left <= 0:
                return False
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    return False
                if not data:
                    return False
                seen.extend(data)
        return True

    if not wait_for(b"CI >", 10):
        sys.exit("TALVOR did not reach its prompt: " + repr(bytes(seen[-300:])))
    os.write(fd, b"MEMORY PUT BENCH\r")
    if not wait_for(b"Put memories to", 60):
        sys.exit("MEMORY PUT did not complete: " + repr(bytes(seen[-300:])))
    os.write(fd, b"EXIT\r")
    wait_for(b"terminated by user", 5)
    os.waitpid(pid, 0)
    sim.terminate()
    sim.wait()

    exchanges = []
    with open(log) as f:
        for line in f:
            stamp, _, command = line.rstrip("\n").partition(" ")
            if command.startswith("MR"):
                exchanges.append((int(stamp) / 1e6, command))
    if len(exchanges) != 110:
        sys.exit(f"expected 110 MR exchanges, the rig saw {len(exchanges)}")
    first_time, first = exchanges[0]
    last_time, _ = exchanges[-1]
    start = first_time - (len(first) + 1) * SLOT
    end = last_time + ANSWER * SLOT
    taken = end - start
    wire = sum((len(c) + 1 + ANSWER) * SLOT for _, c in exchanges)

    with open(os.path.join(tmp, "BENCH.MEM"), "rb") as f:
        data_lines = [l for l in f.read().split(b"\r\n") if re.match(rb"^\d", l)]
    if len(data_lines) != 110:
        sys.exit(f"expected 110 data lines in the file, found {len(data_lines)}")

    ratio = taken / wire
    print(f"MEMORY PUT, 100 filled channels, 110 MR exchanges at 4800 baud:")
    print(f"  wire time {wire:.3f} s, taken {taken:.3f} s, {100 * (ratio - 1):+.2f} % "
          f"(budget +{100 * (BUDGET - 1):.0f} %)")
    sys.exit(0 if ratio <= BUDGET else 1)
finally:
    shutil.rmtree(tmp, ignore_errors=True)
