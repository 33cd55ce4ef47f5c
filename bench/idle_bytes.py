#!/usr/bin/env python3
"""Bytes the terminal receives while TALVOR idles with the status panel shown.

Runs build/rigsim and build/talvor on a pseudo-terminal of 80x25, switches the
panel on, waits for it to settle, then counts what TALVOR writes during ten
seconds in which nobody types.

    python3 bench/idle_bytes.py [build-dir]
"""
import fcntl, os, pty, select, struct, subprocess, sys, tempfile, termios, time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
tmp = tempfile.mkdtemp(prefix="talvor-bench.")
port = os.path.join(tmp, "port")
sim = subprocess.Popen([os.path.join(build, "rigsim"), "--link", port],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
for _ in range(100):
    if os.path.exists(port):
        break
    time.sleep(0.02)

pid, fd = pty.fork()
if pid == 0:
    os.environ["TERM"] = os.environ.get("BENCH_TERM", "xterm-256color")
    os.environ["TALVOR_COM1"] = port
    os.execv(os.path.join(build, "talvor"), ["talvor", "1"])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))


def drain(seconds):
    end = time.time() + seconds
    count, chunks = 0, []
    while True:
        left = end - time.time()
        if left <= 0:
            return count, chunks
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:  # TALVOR has ended
                return count, chunks
            if not data:
                return count, chunks
            count += len(data)
            chunks.append(data)


start, first = drain(1.0)
if b"CI >" not in b"".join(first):
    sys.exit("TALVOR did not reach its prompt: " + repr(b"".join(first)[-300:]))
os.write(fd, b"INFORMATION ON\r")
drain(3.0)
idle, chunks = drain(10.0)
os.write(fd, b"EXIT\r")
drain(1.0)
os.waitpid(pid, 0)
sim.terminate()
sim.wait()
print(f"{idle} bytes in 10 idle seconds ({idle / 10:.1f} per second, {len(chunks)} writes)")
if chunks:
    print("a typical second:", chunks[len(chunks) // 2])
