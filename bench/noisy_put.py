#!/usr/bin/env python3
"""MEMORY PUT on a noisy line against the file a quiet line gives.

The 100 filled channels of a TS-440S (model 004; channels 90-99 with transmit
data of their own) are put once against a quiet `rigsim`, then RUNS times
each against `rigsim --noise` and `rigsim --pace --noise`, a fresh TALVOR and
simulator every time, with a CAT trace. Each noisy file is compared byte for
byte with the quiet one; a run also reports the identity answer the trace
shows, the MR commands sent (110 on a quiet line: no channel asked for twice)
and the number of discarded-bytes lines in the trace.

    python3 bench/noisy_put.py [build-dir] [RUNS]
"""
import difflib, os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


def put(build, extra, pace):
    data = harness.DataDir()
    state = data.file("rig.state")
    harness.filled_state(state)
    rig = harness.Rig(build, data.path, pace=pace, state=state, extra=extra, timing=False)
    trace = data.file("cat.trace")
    t = harness.Talvor(build, data.path, rig.port, env={"TALVOR_TRACE": trace})
    result = {"file": None}
    try:
        if t.prompt(20) is None:
            result["error"] = "no prompt: " + repr(bytes(t.output[-300:]))
            return result
        t.quiet(0.3)
        mark = t.mark()
        t.line("MEMORY PUT OUT")
        for _ in range(1200):
            if t.output.find(b"Put memories to", mark) >= 0 or t.output.find(b"aborted", mark) >= 0:
                break
            if t._read(0.1) == b"":
                break
        t.prompt(10, mark)
        result["aborted"] = b"aborted" in t.output[mark:]
    finally:
        t.exit()
        rig.stop()
    path = data.file("OUT.MEM")
    if os.path.exists(path):
        with open(path, "rb") as f:
            result["file"] = f.read()
    lines = []
    if os.path.exists(trace):
        with open(trace, "rb") as f:
            lines = f.read().decode("latin-1").splitlines()[1:]
    # A trace line: milliseconds in 8 places, a blank, the mark, a blank, the text.
    result["discarded"] = sum(1 for line in lines if line[9:11] == "- ")
    result["id"] = [line[11:] for line in lines if line[9:11] == "< " and "ID" in line[11:]]
    result["mr"] = sum(1 for c in rig.commands() if c.startswith("MR"))
    data.remove()
    return result


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else harness.RUNS
    quiet = put(build, [], False)
    reference = quiet["file"]
    if reference is None:
        sys.exit("the quiet PUT wrote no file: " + quiet.get("error", ""))
    print(f"quiet line: {len(reference)} bytes, identity {quiet['id']}, {quiet['mr']} MR commands")
    for name, extra, pace in (("--noise", ["--noise"], False), ("--pace --noise", ["--noise"], True)):
        same = 0
        for run in range(1, runs + 1):
            r = put(build, extra, pace)
            identical = r["file"] == reference
            same += identical
            detail = ""
            if not identical:
                a = reference.decode("latin-1").split("\r\n")
                b = (r["file"] or b"").decode("latin-1").split("\r\n")
                changed = [line for line in difflib.unified_diff(a, b, lineterm="", n=0)
                           if not line.startswith(("---", "+++", "@@"))]
                detail = f", {len(changed)} lines differ, first {changed[:4]}"
            print(f"{name} run {run}: {'identical' if identical else 'DIFFERS'}, identity {r.get('id')}, "
                  f"{r.get('mr')} MR commands, {r.get('discarded')} discarded-bytes lines, "
                  f"aborted {r.get('aborted')}{detail} {r.get('error', '')}".rstrip())
        harness.report(f"MEMORY PUT on rigsim {name}: files identical to the quiet line's",
                       f"{same}/{runs}", f"{runs}/{runs}")


if __name__ == "__main__":
    main()
