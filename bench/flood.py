#!/usr/bin/env python3
"""A key at the prompt while eight clients flood TALVOR's rig server.

TALVOR runs with TALVOR_SERVE against rigsim --pace --timing, the panel
hidden. Eight clients connect (every slot the server has) and each keeps
FLOOD_WINDOW "f VFOB" requests outstanding, sending the next one whenever an
answer comes, so that every client always has a line waiting and each request
costs an exchange (FB). Meanwhile a Right arrow is written to TALVOR's
terminal every 400 ms.

The figure: from the write of a key (monotonic ns taken before it) to the
first byte of the first command of the step it causes (C.first of the first
command after it that is not the flood's FB: the step's IF), in milliseconds
and in exchange times, the exchange time being the median distance on the
line between two of the flood's FB commands. Also shown: how many of the
flood's FB commands went out between a key and its step (at most the one on
the wire when the key came is the goal: the server looks at the keyboard
between two requests), the time to the step's frequency set (FA/FB with 11
digits; the step reads the rig first), the requests the clients had answered,
and any answer that was not a frequency.

    python3 bench/flood.py [build-dir]
"""
import os, re, socket, sys, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

RIGHT = b"\x1b[C"
CLIENTS = 8
KEYS = int(os.environ.get("FLOOD_KEYS", "20"))
WINDOW = int(os.environ.get("FLOOD_WINDOW", "16"))
SPACING_S = 0.4
SET_F = re.compile(r"^F[AB]\d{11}$")


class Flooder(threading.Thread):
    """One client with WINDOW requests on the way at all times, until told to
    stop; counts the answers and those that are no frequency."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.stop = threading.Event()
        self.answers = 0
        self.odd = 0

    def run(self):
        buffer = bytearray()
        outstanding = 0
        try:
            while not self.stop.is_set():
                if outstanding < WINDOW:
                    self.sock.sendall(b"f VFOB\n" * (WINDOW - outstanding))
                    outstanding = WINDOW
                data = self.sock.recv(65536)
                if not data:
                    return
                buffer.extend(data)
                while b"\n" in buffer:
                    cut = buffer.index(b"\n")
                    line = bytes(buffer[:cut])
                    del buffer[:cut + 1]
                    self.answers += 1
                    outstanding -= 1
                    if not line.isdigit():
                        self.odd += 1
        except OSError:
            return

    def close(self):
        self.stop.set()
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


def one_run(build):
    work = h.DataDir()
    rig = h.Rig(build, work.path)
    port = h.free_port()
    talvor = h.Talvor(build, work.path, rig.port, env={"TALVOR_SERVE": str(port)})
    writes, flooders = [], []
    try:
        if talvor.prompt(15) is None:
            raise RuntimeError("TALVOR did not reach its prompt")
        talvor.quiet(0.3)
        # A first step reads the VFOs and the memory the poll has not seen yet.
        talvor.write(RIGHT)
        talvor.quiet(0.5)
        flooders = [Flooder(port) for _ in range(CLIENTS)]
        for f in flooders:
            f.start()
        talvor.drain(1.0)
        for _ in range(KEYS):
            writes.append(talvor.write(RIGHT))
            talvor.drain(SPACING_S)
    finally:
        for f in flooders:
            f.close()
        for f in flooders:
            f.join(5)
        talvor.exit()
        rig.stop()
    events = rig.events()
    work.remove()
    commands = [e for e in events if e.kind == "C"]
    flood = [e for e in commands if e.text == "FB"]
    exchange_us = h.median([b.first - a.first for a, b in zip(flood, flood[1:])])
    latencies, to_set, between = [], [], []
    for at in writes:
        at_us = at / 1000
        first = next((e for e in commands if e.first >= at_us and e.text != "FB"), None)
        step = next((e for e in commands if e.first >= at_us and SET_F.match(e.text)), None)
        if first is None or step is None:
            raise RuntimeError("a key's step is not in the timing record")
        latencies.append((first.first - at_us) / 1000)
        to_set.append((step.first - at_us) / 1000)
        between.append(sum(1 for e in flood if at_us <= e.first < first.first))
    return {
        "latencies_ms": latencies,
        "to_set_ms": to_set,
        "exchange_ms": exchange_us / 1000,
        "between": between,
        "answers": sum(f.answers for f in flooders),
        "odd": sum(f.odd for f in flooders),
    }


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = [one_run(build) for _ in range(h.RUNS)]
    latencies = [x for r in runs for x in r["latencies_ms"]]
    exchange = h.median([r["exchange_ms"] for r in runs])
    worst = max(latencies)
    h.report("key to wire, 8 clients flooding, median", f"{h.median(latencies):.1f} ms",
             f"<= 2 exchanges ({2 * exchange:.1f} ms)",
             extra=f"{KEYS} keys a run, {h.RUNS} runs, window {WINDOW} a client, nproc {h.cores()}; "
                   f"p99 {h.percentile(latencies, 99):.1f} ms, max {worst:.1f} ms "
                   f"= {worst / exchange:.2f} exchanges of {exchange:.1f} ms; "
                   f"flood FB between a key and its step: at most {max(max(r['between']) for r in runs)}; "
                   f"to the step's frequency set: median "
                   f"{h.median([x for r in runs for x in r['to_set_ms']]):.1f} ms; "
                   f"flood answers {sum(r['answers'] for r in runs)}, not a frequency "
                   f"{sum(r['odd'] for r in runs)}")


if __name__ == "__main__":
    main()
