#!/usr/bin/env python3
"""Memory transfers against the time the line itself needs.

MEMORY PUT, MEMORY GET, MEMORY DUMP and MEMORY LIST of the 100 filled
channels of a TS-440S (model 004; channels 90-99 with transmit data of their
own), each against `rigsim --pace --timing`, where every character takes its
4800-baud 8N2 time, 11/4800 s, in both directions.

The time an operation takes runs, in the simulator's timing record, from the
first byte of its first command (the panel lock, LK1) to the last byte of its
last command (the unlock, LK0): C.first of the one to C.end of the other. The
page prompts of LIST are answered at once, and their waits left out: from the
end of the last event before the key to the start of the first after it. The
wire time is every character of every command and answer the operation put
on the line, ";" included, at 11 bits / 4800. The figure is taken / wire;
the goal is 1.01 at the most.

GET reads a memory file the benchmark writes: the same 100 channels, in the
layout of data/EXAMPLE.MEM.

    python3 bench/transfer.py [build-dir] [PUT|GET|DUMP|LIST ...]

BENCH_RUNS runs (default 5) of each, with a fresh TALVOR and simulator each
run; the median is reported.
"""
import os, sys, tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

GOAL = 1.01
PAGE_PROMPT = b"Press any key to continue"
MODES = ["LSB", "USB", "CW", "FM", "AM", "FSK"]


def channel_hz(i):
    return 1_800_000 + i * 281_350


def tx_hz(i):
    return 14_000_000 + i * 1_010


def memory_file():
    """The filled state as a memory file: kHz and a mode a line, channels 90
    and up a receive and a transmit line."""
    lines = ["* The benchmark's channels", ":00"]
    for i in range(100):
        lines.append(f"{channel_hz(i) / 1000:.2f}  {MODES[i % 6]}")
        if i >= 90:
            lines.append(f"{tx_hz(i) / 1000:.2f}  {MODES[i % 6]}")
    return "\r\n".join(lines) + "\r\n"


class Session:
    """One TALVOR on a paced rig with the filled channels, at its prompt."""

    def __init__(self, build, env=None):
        self.data = harness.DataDir(files={"BENCHGET.MEM": memory_file()})
        state = self.data.file("rig.state")
        harness.filled_state(state)
        self.rig = harness.Rig(build, self.data.path, state=state)
        self.talvor = harness.Talvor(build, self.data.path, self.rig.port, env=env)
        if self.talvor.prompt(15) is None:
            self.close()
            sys.exit("TALVOR did not reach its prompt: " + repr(bytes(self.talvor.output[-300:])))
        self.talvor.quiet(0.3)

    def close(self):
        self.talvor.exit()
        self.rig.stop()

    def remove(self):
        self.data.remove()


def run_operation(session, name):
    """Runs one operation; returns (start_ns, [keypress ns of each page prompt])."""
    t = session.talvor
    lk0_before = session.rig.commands().count("LK0")
    mark = t.mark()
    keys = []
    if name == "PUT":
        start = t.line("MEMORY PUT BENCHPUT")
        if t.wait_for(b"Put memories to", 60, mark) is None:
            sys.exit("MEMORY PUT did not complete: " + repr(bytes(t.output[-300:])))
    elif name == "GET":
        start = t.line("MEMORY GET BENCHGET")
        if not session.rig.wait_for_command("LK0", lk0_before + 1, 60):
            sys.exit("MEMORY GET did not complete: " + repr(bytes(t.output[-300:])))
    elif name == "DUMP":
        start = t.line("MEMORY DUMP")
        if not session.rig.wait_for_command("LK0", lk0_before + 1, 60):
            sys.exit("MEMORY DUMP did not complete: " + repr(bytes(t.output[-300:])))
        t.quiet(0.2)
        t.write(b" ")
    elif name == "LIST":
        start = t.line("MEMORY LIST")
        since = mark
        while not session.rig.commands().count("LK0") > lk0_before:
            at = t.output.find(PAGE_PROMPT, since)
            if at >= 0:
                since = at + len(PAGE_PROMPT)
                keys.append(t.write(b" "))
                continue
            if t._read(0.05) == b"":
                sys.exit("TALVOR ended during MEMORY LIST")
        # With the panel hidden no pause closes the list.
    else:
        raise ValueError(name)
    t.prompt(10, mark)
    t.quiet(0.3)
    return start, keys


def measure(events, start_ns, keys):
    """(taken s, wire s, exchanges) of the operation that began at start_ns."""
    picked = harness.events_between(events, start_ns, "LK0", from_command="LK1")
    if not picked or picked[-1].text != "LK0":
        sys.exit("the timing record holds no LK1 ... LK0 after the operation's start")
    taken_us = picked[-1].end - picked[0].first
    for key_ns in keys:
        key_us = key_ns // 1000
        before = [e for e in picked if e.end <= key_us]
        after = [e for e in picked if e.first >= key_us]
        if before and after:
            taken_us -= after[0].first - max(e.end for e in before)
    char_s = harness.char_ns() / 1e9
    wire = harness.wire_chars(picked) * char_s
    return taken_us / 1e6, wire, len([e for e in picked if e.kind == "C"])


def run(build, operations, runs=harness.RUNS, env=None):
    """{operation: [(taken, wire, commands), ...]} over `runs` sessions."""
    results = {op: [] for op in operations}
    for _ in range(runs):
        session = Session(build, env)
        try:
            marks = [(op,) + run_operation(session, op) for op in operations]
        finally:
            session.close()
        events = session.rig.events()
        session.remove()
        for op, start, keys in marks:
            results[op].append(measure(events, start, keys))
    return results


TITLES = {
    "PUT": "MEMORY PUT, 100 filled channels",
    "GET": "MEMORY GET, 100 channels from a file",
    "DUMP": "MEMORY DUMP, 100 filled channels",
    "LIST": "MEMORY LIST, 100 filled channels",
}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    operations = [a.upper() for a in sys.argv[2:]] or ["PUT", "GET", "DUMP", "LIST"]
    results = run(build, operations)
    for op in operations:
        ratios = [taken / wire for taken, wire, _ in results[op]]
        taken = harness.median([t for t, _, _ in results[op]])
        wire = harness.median([w for _, w, _ in results[op]])
        commands = results[op][0][2]
        harness.report(f"{TITLES[op]} (taken / wire)", f"{harness.median(ratios):.4f}",
                       f"<= {GOAL}", wire=f"{wire:.3f} s",
                       extra=f"taken {taken:.3f} s, {commands} commands, "
                             f"runs {' '.join(f'{r:.4f}' for r in ratios)}, {harness.cores()} cores")


if __name__ == "__main__":
    main()
