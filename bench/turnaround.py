#!/usr/bin/env python3
"""Turnaround: what TALVOR takes between the end of one exchange and the
start of the next.

Read off the timing record of `rigsim --pace`: from the last byte of an
answer (A.last), or, after a command that gets no answer, from the end of the
wire time of its last byte (C.end), to the first byte of the next command
(C.first). Measured during MEMORY PUT (MR exchanges), MEMORY GET (MW
commands, no answers) and tuning steps (the Right arrow with the panel
hidden: IF, FA, FB and MR0 read back, then the new frequency set with FA),
at 4800 baud 8N2 and at 115200 8N1. Goal: median 0.2 ms, 99th percentile 1 ms
at the most.

Beside each figure the simulator's own floor: build/line_floor replays the
same commands on the same line settings, each at once after the answer before
it has ended (right after the wire time of one without answer), and the same
turnaround is read off its record.

    python3 bench/turnaround.py [build-dir]

BENCH_RUNS runs (default 5) of each; the median over the runs of each run's
median and 99th percentile is reported.
"""
import os, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import transfer  # noqa: E402

LINES = [(4800, "8N2"), (115200, "8N1")]
STEPS = 30
GOAL_MEDIAN_MS = 0.2
GOAL_P99_MS = 1.0
RIGHT = b"\x1b[C"


def exchanges(events):
    """[(command, answer or None)] in the order of the record."""
    out = []
    for e in events:
        if e.kind == "C":
            out.append([e, None])
        elif out and out[-1][1] is None:
            out[-1][1] = e
    return [tuple(x) for x in out]


def turnarounds(group):
    """Each next command's start after the end of the exchange before it, in ms."""
    values = []
    for (c, a), (nc, _) in zip(group, group[1:]):
        end = a.last if a is not None else c.end
        values.append((nc.first - end) / 1000)
    return values


def is_frequency_setting(text):
    return text.startswith("FA") and len(text) == 13


class Session(transfer.Session):
    def __init__(self, build, baud, framing):
        self.baud, self.framing = baud, framing
        self.data = harness.DataDir(files={"BENCHGET.MEM": transfer.memory_file()})
        self.state = self.data.file("rig.state")
        harness.filled_state(self.state)
        self.rig = harness.Rig(build, self.data.path, state=self.state, baud=baud, framing=framing)
        env = {"TALVOR_BAUD": str(baud), "TALVOR_FRAMING": framing}
        self.talvor = harness.Talvor(build, self.data.path, self.rig.port, env=env)
        if self.talvor.prompt(15) is None:
            self.close()
            sys.exit("TALVOR did not reach its prompt: " + repr(bytes(self.talvor.output[-300:])))
        self.talvor.quiet(0.3)

    def tune(self, steps):
        """Right arrow `steps` times, each once the one before has set its
        frequency; the time of each key."""
        keys = []
        settings = sum(1 for c in self.rig.commands() if is_frequency_setting(c))
        for n in range(1, steps + 1):
            keys.append(self.talvor.write(RIGHT))
            end = time.monotonic() + 10
            while sum(1 for c in self.rig.commands() if is_frequency_setting(c)) < settings + n:
                if time.monotonic() > end:
                    sys.exit("a tuning step did not set the frequency")
                self.talvor.drain(0.002)
            self.talvor.quiet(0.02)
        return keys


def talvor_groups(build, baud, framing):
    """{operation: [groups of (command, answer)]} of one TALVOR run; a group is
    a run of exchanges with nothing but TALVOR between them."""
    s = Session(build, baud, framing)
    try:
        put_start, _ = transfer.run_operation(s, "PUT")
        get_start, _ = transfer.run_operation(s, "GET")
        keys = s.tune(STEPS)
    finally:
        s.close()
    events = s.rig.events()
    state = s.state
    groups = {
        "PUT": [exchanges(harness.events_between(events, put_start, "LK0", from_command="LK1"))],
        "GET": [exchanges(harness.events_between(events, get_start, "LK0", from_command="LK1"))],
        "tuning step": [],
    }
    for key in keys:
        step = []
        for c, a in exchanges([e for e in events if e.first >= key // 1000]):
            step.append((c, a))
            if is_frequency_setting(c.text):
                break
        groups["tuning step"].append(step)
    return groups, s


def floor_groups(build, baud, framing, state, groups):
    """The same groups replayed by line_floor on a fresh paced simulator."""
    workdir = harness.DataDir()
    rig = harness.Rig(build, workdir.path, state=state, baud=baud, framing=framing)
    sequence = [(("A " if a is not None else "N ") + c.text)
                for group in groups for c, a in group]
    try:
        run = subprocess.run([os.path.join(build, "line_floor"), rig.port, str(baud), framing],
                             input="\n".join(sequence) + "\n", text=True, capture_output=True,
                             timeout=120)
        # line_floor ends once its last command's wire time has passed by its
        # own clock; the rig may take that command a moment later.
        rig.wait_for_count(len(sequence), 5)
    finally:
        rig.stop()
    replayed = exchanges(rig.events())
    workdir.remove()
    if run.returncode != 0:
        sys.exit("line_floor failed: " + run.stderr)
    if len(replayed) != len(sequence):
        sys.exit(f"line_floor's record holds {len(replayed)} commands, not {len(sequence)}")
    out, at = [], 0
    for group in groups:
        out.append(replayed[at:at + len(group)])
        at += len(group)
    return out


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    for baud, framing in LINES:
        per_run = {}  # operation -> [(median, p99, floor median, floor p99, count)]
        for _ in range(harness.RUNS):
            groups, session = talvor_groups(build, baud, framing)
            for op, op_groups in groups.items():
                values = [v for g in op_groups for v in turnarounds(g)]
                floor = floor_groups(build, baud, framing, session.state, op_groups)
                floor_values = [v for g in floor for v in turnarounds(g)]
                per_run.setdefault(op, []).append((
                    harness.median(values), harness.percentile(values, 99),
                    harness.median(floor_values), harness.percentile(floor_values, 99),
                    len(values)))
            session.remove()
        for op, rows in per_run.items():
            med = harness.median([r[0] for r in rows])
            p99 = harness.median([r[1] for r in rows])
            fmed = harness.median([r[2] for r in rows])
            fp99 = harness.median([r[3] for r in rows])
            harness.report(f"turnaround, {op}, {baud} {framing} (ms)",
                           f"median {med:.3f} p99 {p99:.3f}",
                           f"median <= {GOAL_MEDIAN_MS} p99 <= {GOAL_P99_MS}",
                           extra=f"rigsim floor median {fmed:.3f} p99 {fp99:.3f}; "
                                 f"{rows[0][4]} turnarounds a run, {harness.cores()} cores")


if __name__ == "__main__":
    main()
