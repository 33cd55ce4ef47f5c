#!/usr/bin/env python3
"""How long TALVOR takes to start, beyond what the line itself needs.

Starts TALVOR on an 80x25 terminal of the benchmark's own against
`rigsim --pace --timing`, with the shipped data files, TALVOR.RUN among them
(its SET FKEY lines and INFORMATION ON, so that the panel is drawn and polled
before the first prompt). The time runs from the exec to the last byte of
the output that shows the prompt; from it goes the wire time of every
character that went over the line either way before that byte, as the
simulator's timing record has them (11 bits a character at 4800 baud 8N2).

    python3 bench/startup.py [build-dir]
"""
import os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# Nothing else is written right after the prompt: a gap this long ends it.
PROMPT_GAP_S = 0.01


def one_run(build):
    data = harness.DataDir(startup=True)
    rig = harness.Rig(build, data.path, pace=True)
    talvor = None
    try:
        talvor = harness.Talvor(build, data.path, rig.port)
        if talvor.prompt() is None:
            raise RuntimeError("TALVOR did not reach its prompt: " + repr(bytes(talvor.output[-300:])))
        shown_ns = talvor.settle(PROMPT_GAP_S)
        # The panel stands above the prompt: the script ran first.
        if b"VFO A" not in talvor.output:
            raise RuntimeError("the start-up script did not run")
        exec_ns = talvor.exec_ns
    finally:
        if talvor:
            talvor.exit()
        rig.stop()
    events = rig.events()
    data.remove()
    char_ns = rig.char_ns()
    before = [e for e in events if e.last * 1000 <= shown_ns]
    wire_ns = harness.wire_chars(before) * char_ns
    total_ns = shown_ns - exec_ns
    return total_ns, wire_ns, len(before)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    spent, totals, wires, counts = [], [], [], []
    for _ in range(harness.RUNS):
        total, wire, count = one_run(build)
        totals.append(total / 1e6)
        wires.append(wire / 1e6)
        spent.append((total - wire) / 1e6)
        counts.append(count)
    harness.report("start-up", f"{harness.median(spent):.2f} ms", "<= 10 ms",
                   wire=f"{harness.median(wires):.1f} ms",
                   extra=f"exec to prompt {harness.median(totals):.1f} ms, {harness.median(counts):g} "
                         f"commands and answers; median of {harness.RUNS}, nproc {harness.cores()}; runs "
                         + " ".join(f"{v:.2f}" for v in spent))


if __name__ == "__main__":
    main()
