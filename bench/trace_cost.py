#!/usr/bin/env python3
"""What the CAT trace costs a memory transfer.

Runs the MEMORY PUT of bench/transfer.py in turns without and with
TALVOR_TRACE (a file in a temporary directory), and compares the time it
takes against the wire time of its exchanges in each. The trace of each
traced run must hold the 110 MR commands and their answers, so that what is
measured is a trace that was written. The budget: the traced runs' ratio exceeds the untraced
runs' by less than 0.005 on average.

    python3 bench/trace_cost.py [build-dir] [rounds]
"""
import os, re, shutil, sys, tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import transfer  # noqa: E402

BUDGET = 0.005

build = sys.argv[1] if len(sys.argv) > 1 else "build"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
tmp = tempfile.mkdtemp(prefix="talvor-trace-bench.")


def ratio(trace):
    env = {"TALVOR_TRACE": trace} if trace else None
    (taken, wire, _), = transfer.run(build, ["PUT"], runs=1, env=env)["PUT"]
    return taken / wire


try:
    plain, traced = [], []
    for n in range(rounds):
        plain.append(ratio(None))
        trace = os.path.join(tmp, f"cat{n}.trace")
        traced.append(ratio(trace))
        with open(trace, encoding="ascii", errors="replace") as f:
            lines = f.read().splitlines()
        commands = sum(1 for l in lines if re.match(r"^ *\d+ > MR[01]\d{3};$", l))
        answers = sum(1 for l in lines if re.match(r"^ *\d+ < MR", l))
        if commands != 110 or answers != 110:
            sys.exit(f"the trace holds {commands} MR commands and {answers} answers, not 110 each")
    mean = lambda v: sum(v) / len(v)
    cost = mean(traced) - mean(plain)
    print(f"MEMORY PUT with and without TALVOR_TRACE, {rounds} runs each:")
    print("  taken / wire time without: " + " ".join(f"{r:.4f}" for r in plain))
    print("  taken / wire time with:    " + " ".join(f"{r:.4f}" for r in traced))
    print(f"  the trace changes the ratio by {cost:+.4f} (budget {BUDGET})")
    sys.exit(0 if abs(cost) < BUDGET else 1)
finally:
    shutil.rmtree(tmp, ignore_errors=True)
