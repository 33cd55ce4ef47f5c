#!/usr/bin/env python3
"""What the CAT trace costs a memory transfer.

Runs bench/memory_put.py in turns without and with TALVOR_TRACE (a file in a
temporary directory), and compares the time MEMORY PUT takes against the
wire time of its exchanges in each. The trace of each traced run must hold
the 110 MR commands and their answers, so that what is measured is a trace
that was written. The budget: the traced runs' ratio exceeds the untraced
runs' by less than 0.005 on average.

    python3 bench/trace_cost.py [build-dir] [rounds]
"""
import os, re, shutil, subprocess, sys, tempfile

BUDGET = 0.005

build = sys.argv[1] if len(sys.argv) > 1 else "build"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
here = os.path.dirname(os.path.abspath(__file__))
tmp = tempfile.mkdtemp(prefix="talvor-trace-bench.")


def ratio(trace):
    env = dict(os.environ)
    env.pop("TALVOR_TRACE", None)
    if trace:
        env["TALVOR_TRACE"] = trace
    run = subprocess.run([sys.executable, os.path.join(here, "memory_put.py"), build],
                         env=env, capture_output=True, text=True)
    m = re.search(r"wire time ([\d.]+) s, taken ([\d.]+) s", run.stdout)
    if not m:
        sys.exit("memory_put.py did not measure: " + run.stdout + run.stderr)
    return float(m.group(2)) / float(m.group(1))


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
