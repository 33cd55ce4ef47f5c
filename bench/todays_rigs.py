#!/usr/bin/env python3
"""A session on each of today's rigs as the simulator plays them.

For every model: rigsim paced at the speed and framing the README gives for
it, TALVOR on an 80x25 terminal of its own with the shipped data files (the
start-up script shows the panel) and the rig server on a free port. The
session is start-up, VFO A 7050, MODE USB, SPLIT ON, SPLIT OFF, TX and RX,
then `rigctl -m 2 ... f m s t` against the server. Each step's time runs from
the write of its line (from the exec for start-up) to the next prompt; the
rigctl time is its whole run, wall clock. The simulator's log shows what
went over the line; a step's commands are printed with -v.

    python3 bench/todays_rigs.py [build-dir] [-v]
"""
import os, shutil, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# rigsim's word for the model, its speed and framing, and whether its lines
# carry handshake.
MODELS = [
    ("004", 4800, "8N2", True),
    ("019", 9600, "8N1", True),
    ("020", 9600, "8N1", True),
    ("021", 9600, "8N1", True),
    ("022", 9600, "8N1", True),
    ("023", 9600, "8N1", True),
    ("024", 9600, "8N1", True),
    ("qmx", 38400, "8N1", False),
    ("trusdx", 115200, "8N1", False),
]

STEPS = ["VFO A 7050", "MODE USB", "SPLIT ON", "SPLIT OFF", "TX", "RX"]


def one_model(build, word, baud, framing, handshake, verbose):
    data = harness.DataDir(startup=True)
    rig = harness.Rig(build, data.path, pace=True, baud=baud, framing=framing, model=word)
    serve = harness.free_port()
    env = {"TALVOR_BAUD": str(baud), "TALVOR_FRAMING": framing, "TALVOR_SERVE": str(serve)}
    if not handshake:
        env["TALVOR_HANDSHAKE"] = "off"
    talvor = harness.Talvor(build, data.path, rig.port, env=env)
    row = {"model": word}
    try:
        shown = talvor.prompt(15)
        if shown is None:
            raise RuntimeError(f"{word}: no prompt: {bytes(talvor.output[-300:])!r}")
        row["start-up"] = (shown - talvor.exec_ns) / 1e6
        talvor.settle(0.3)
        for step in STEPS:
            heard = len(rig.commands())
            mark = talvor.mark()
            sent = talvor.line(step)
            done = talvor.prompt(15, since=mark)
            if done is None:
                raise RuntimeError(f"{word}: no prompt after {step}: {bytes(talvor.output[-300:])!r}")
            row[step] = (done - sent) / 1e6
            talvor.settle(0.3)
            if verbose:
                print(f"  {word} {step}: {rig.commands()[heard:]}")
        if shutil.which("rigctl") is None:
            row["rigctl"], row["answers"] = float("nan"), "(hamlib's rigctl is not installed)"
        else:
            start = time.monotonic()
            out = subprocess.run(["rigctl", "-m", "2", "-r", f"127.0.0.1:{serve}", "f", "m", "s", "t"],
                                 capture_output=True, text=True, timeout=30)
            row["rigctl"] = (time.monotonic() - start) * 1e3
            row["answers"] = " ".join(out.stdout.split()) or out.stderr.strip()
    finally:
        talvor.exit()
        row["status"] = talvor.proc.returncode
        rig.stop()
        data.remove()
    return row


def main():
    args = [a for a in sys.argv[1:] if a != "-v"]
    verbose = "-v" in sys.argv[1:]
    build = args[0] if args else "build"
    columns = ["start-up"] + STEPS + ["rigctl"]
    print("| model | " + " | ".join(columns) + " | status | rigctl f m s t |")
    print("|---" * (len(columns) + 3) + "|")
    for word, baud, framing, handshake in MODELS:
        row = one_model(build, word, baud, framing, handshake, verbose)
        cells = [f"{row[c]:.0f}" for c in columns]
        print(f"| {word} | " + " | ".join(cells) + f" | {row['status']} | {row['answers']} |", flush=True)


if __name__ == "__main__":
    main()
