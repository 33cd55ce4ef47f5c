#!/usr/bin/env python3
"""From a key on TALVOR's terminal to the rig's line.

Key to wire: the panel hidden (no TALVOR.RUN), a Right arrow ("\\x1b[C" in one
write()) every 300 ms, each once the exchanges of the key before it have
ended. The figure is the time from the write (monotonic ns taken before it) to
the first byte of the first exchange it causes at the simulator (C.first of
rigsim --pace --timing), less the part of one character time that the record
counts in C.first (none when C.first is when read() returned; detected from
the record: an idle line's command then ends (length + 1) characters after
its first byte).

The floor under it: bench/pty_relay in TALVOR's place, which writes "IF;" to
the line as soon as a read of its terminal brings bytes, and nothing else.

Held-key tuning: the panel shown (INFORMATION ON, the shipped TALVOR.RUN), a
Right arrow every 20 ms for 10 s. Keys that arrive during a step are
discarded, so the next step starts with the first key after the step has
ended, on average half a key interval later. The bound is
0.98 / (wire time of one step's exchanges + half the key interval).

    python3 bench/keys.py [build-dir]
"""
import os, re, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

RIGHT = b"\x1b[C"
KEYS = int(os.environ.get("KEYS_PER_RUN", "40"))
SPACING_NS = 300_000_000
HELD_INTERVAL_NS = 20_000_000
HELD_SECONDS = float(os.environ.get("HELD_SECONDS", "10"))
SET_F = re.compile(r"^F[AB]\d{11}$")


def settle(talvor, rig, since_us, quiet_us=20_000, limit=10.0):
    """Reads TALVOR's output until the line has been quiet for `quiet_us`
    after a frequency was set behind `since_us`; returns the record."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        talvor.drain(0.01)
        events = rig.events()
        if not events:
            continue
        now_us = time.monotonic_ns() // 1000
        last_end = max(e.end for e in events)
        tuned = any(e.kind == "C" and SET_F.match(e.text) and e.first >= since_us for e in events)
        if tuned and now_us - last_end >= quiet_us:
            return events
    raise RuntimeError("the exchanges of a key did not end")


def first_counts_slot(events, char_us):
    """Whether C.first is the end of the first byte's slot rather than the
    read that brought it, from commands sent on an idle line."""
    spans = []
    previous_end = 0
    for e in events:
        if e.kind == "C" and e.first - previous_end > 10 * char_us:
            spans.append((e.end - e.first) / char_us - (len(e.text) + 1))
        previous_end = max(previous_end, e.end)
    return h.median(spans) < -0.5 if spans else False


def key_to_wire(build):
    work = h.DataDir()
    rig = h.Rig(build, work.path)
    talvor = h.Talvor(build, work.path, rig.port)
    writes = []
    try:
        if talvor.prompt(15) is None:
            raise RuntimeError("TALVOR did not reach its prompt")
        talvor.quiet(0.3)
        since = time.monotonic_ns() // 1000
        # A first step reads the VFOs and the memory the poll has not seen yet.
        talvor.write(RIGHT)
        settle(talvor, rig, since)
        last = time.monotonic_ns()
        for _ in range(KEYS):
            wait = last + SPACING_NS - time.monotonic_ns()
            if wait > 0:
                talvor.drain(wait / 1e9)
            at = talvor.write(RIGHT)
            writes.append(at)
            settle(talvor, rig, at // 1000)
            last = at
    finally:
        talvor.exit()
        rig.stop()
    events = rig.events()
    work.remove()
    char_us = rig.char_ns() / 1000
    less_ns = rig.char_ns() if first_counts_slot(events, char_us) else 0
    commands = [e for e in events if e.kind == "C"]
    latencies = []
    for at in writes:
        first = next(e for e in commands if e.first * 1000 >= at)
        latencies.append(first.first * 1000 - at - less_ns)
    return latencies, less_ns


def floor_key_to_wire(build):
    """The same keys to bench/pty_relay in TALVOR's place: the terminal, the
    line and the wake-ups alone."""
    work = h.DataDir()
    rig = h.Rig(build, work.path)
    relay = h.Talvor(build, work.path, rig.port,
                     argv=[os.path.join(os.path.abspath(build), "pty_relay"), rig.port])
    writes = []
    try:
        relay.drain(0.3)
        for _ in range(KEYS):
            writes.append(relay.write(RIGHT))
            relay.drain(SPACING_NS / 1e9)
    finally:
        relay.proc.kill()
        relay.proc.wait()
        os.close(relay.fd)
        rig.stop()
    events = rig.events()
    work.remove()
    commands = [e for e in events if e.kind == "C"]
    latencies = []
    for at in writes:
        first = next(e for e in commands if e.first * 1000 >= at)
        latencies.append(first.first * 1000 - at)
    return latencies


def held_key(build):
    work = h.DataDir(startup=True)
    rig = h.Rig(build, work.path)
    talvor = h.Talvor(build, work.path, rig.port)
    try:
        if talvor.prompt(15) is None:
            raise RuntimeError("TALVOR did not reach its prompt")
        talvor.quiet(1.5)
        since = time.monotonic_ns() // 1000
        talvor.write(RIGHT)
        settle(talvor, rig, since)
        talvor.quiet(0.3)
        start = time.monotonic_ns()
        next_key = start
        count = int(HELD_SECONDS * 1e9 / HELD_INTERVAL_NS)
        for _ in range(count):
            wait = next_key - time.monotonic_ns()
            if wait > 0:
                talvor.drain(wait / 1e9)
            talvor.write(RIGHT)
            next_key += HELD_INTERVAL_NS
        stop = next_key
        wait = stop - time.monotonic_ns()
        if wait > 0:
            talvor.drain(wait / 1e9)
        talvor.quiet(0.5)
    finally:
        talvor.exit()
        rig.stop()
    events = rig.events()
    work.remove()
    char = rig.char_ns()
    start_us, stop_us = start // 1000, stop // 1000
    inside = [e for e in events if start_us <= e.first < stop_us]
    sets = [e for e in inside if e.kind == "C" and SET_F.match(e.text)]
    if not sets:
        raise RuntimeError("no step in the held-key run")
    # A step's exchanges: from the command after one set up to the next set.
    steps_wire = []
    begin = 0
    for i, e in enumerate(inside):
        if e.kind == "C" and SET_F.match(e.text):
            steps_wire.append(sum((len(x.text) + 1) * char for x in inside[begin:i + 1]))
            begin = i + 1
    step_wire_ns = h.median(steps_wire)
    # The steady rate, from the first step's set to the last one's: the edges
    # of the window would count a step that only partly falls inside it.
    if len(sets) < 3:
        raise RuntimeError("too few steps in the held-key run")
    rate = (len(sets) - 1) / ((sets[-1].end - sets[0].end) / 1e6)
    bound = 0.98 / ((step_wire_ns + HELD_INTERVAL_NS / 2) / 1e9)
    # Between one step's set and the next step's first command: the key's wait
    # and TALVOR's own time.
    gaps = []
    for i, e in enumerate(inside[:-1]):
        if e.kind == "C" and SET_F.match(e.text):
            gaps.append((inside[i + 1].first - e.end) / 1000)
    return rate, bound, step_wire_ns, h.median(gaps), len(sets)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    medians, p99s, less = [], [], 0
    for _ in range(h.RUNS):
        latencies, less = key_to_wire(build)
        medians.append(h.median(latencies) / 1e6)
        p99s.append(h.percentile(latencies, 99) / 1e6)
    h.report("key to wire, median", f"{h.median(medians):.3f} ms", "<= 0.2 ms",
             extra=f"{KEYS} keys a run, {h.RUNS} runs, nproc {h.cores()}; runs "
                   + " ".join(f"{m:.3f}" for m in medians)
                   + f"; less {less / 1e6:.3f} ms of the first character")
    h.report("key to wire, 99th percentile", f"{h.median(p99s):.3f} ms", "<= 1 ms",
             extra="runs " + " ".join(f"{p:.3f}" for p in p99s))
    floors = [h.median(floor_key_to_wire(build)) / 1e6 for _ in range(h.RUNS)]
    h.report("key to wire floor (pty_relay), median", f"{h.median(floors):.3f} ms", "(none)",
             extra="a program that only reads the key and writes IF; in TALVOR's place; runs "
                   + " ".join(f"{f:.3f}" for f in floors))

    runs = [held_key(build) for _ in range(h.RUNS)]
    rate = h.median([r[0] for r in runs])
    bound = h.median([r[1] for r in runs])
    h.report("held-key tuning (steps/s)", f"{rate:.3f}", f">= {bound:.3f}",
             wire=f"{h.median([r[2] for r in runs]) / 1e6:.1f} ms a step",
             extra=f"key every {HELD_INTERVAL_NS // 1_000_000} ms for {HELD_SECONDS:g} s, panel shown; "
                   f"runs " + " ".join(f"{r[0]:.3f}/{r[1]:.3f}" for r in runs)
                   + f"; set to next step {h.median([r[3] for r in runs]):.1f} ms")


if __name__ == "__main__":
    main()
