#!/usr/bin/env python3
"""How long RUN takes over a long script that never talks to the rig.

TALVOR on an 80x25 terminal of the benchmark's own against `rigsim --pace`,
the panel hidden, runs a script of 1,000 IDENT lines. The time runs from the
write of the Enter that ends "RUN IDENTS" to the last byte of the output
that shows the prompt again.

    python3 bench/script.py [build-dir]
"""
import os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

LINES = 1000
PROMPT_GAP_S = 0.02


def one_run(build):
    data = harness.DataDir(files={"IDENTS.RUN": "IDENT\n" * LINES})
    rig = harness.Rig(build, data.path, pace=True, timing=False)
    talvor = None
    try:
        talvor = harness.Talvor(build, data.path, rig.port)
        if talvor.prompt() is None:
            raise RuntimeError("TALVOR did not reach its prompt: " + repr(bytes(talvor.output[-300:])))
        talvor.quiet(0.3)
        talvor.write(b"RUN IDENTS")
        talvor.quiet(0.2)
        since = talvor.mark()
        enter_ns = talvor.write(b"\r")
        if talvor.prompt(seconds=30, since=since) is None:
            raise RuntimeError("no prompt after the script")
        done_ns = talvor.settle(PROMPT_GAP_S)
        return (done_ns - enter_ns) / 1e6
    finally:
        if talvor:
            talvor.exit()
        rig.stop()
        data.remove()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    times = []
    for _ in range(harness.RUNS):
        times.append(one_run(build))
    harness.report(f"script ({LINES} IDENT lines, panel hidden)", f"{harness.median(times):.2f} ms", "<= 50 ms",
                   extra=f"Enter to the prompt's last byte; median of {harness.RUNS}, nproc {harness.cores()}; runs "
                         + " ".join(f"{v:.2f}" for v in times))


if __name__ == "__main__":
    main()
