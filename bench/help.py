#!/usr/bin/env python3
"""How fast the help viewer opens a long topic and goes to its end.

A help file of 10,000 lines and 200 topics, the last of them 5,000 lines
long, stands in TALVOR's directory. TALVOR on an 80x25 terminal of the
benchmark's own opens HELP, moves the bar to the last topic (End) and, once
the list has been drawn and the output is quiet, the benchmark times

  Enter    from the write of the key to the last byte of the output that
           shows the topic's first page
  End      inside the topic: from the key to the last byte of its last page

The growing frame is not in either: it is drawn when HELP opens the window,
and each time starts only after the list has stood still for 0.3 s.

    python3 bench/help.py [build-dir]
"""
import os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

TOPICS = 200
LAST_TOPIC_LINES = 5000
TOTAL_LINES = 10000
QUIET_S = 0.3
END_KEY = b"\x1b[F"

WORDS = ("the transceiver answers every command with a line of its own and "
         "the panel shows the frequency of both VFOs and the memory channel").split()


def text_line(n):
    words = [WORDS[(n * 7 + i) % len(WORDS)] for i in range(9)]
    line = " " + " ".join(words)
    # Some lines with tabs, which the viewer expands.
    if n % 5 == 0:
        line = "\t" + line.strip() + "\tend"
    return line


def help_file():
    lines = ["A help file for the benchmark."]
    others = TOTAL_LINES - LAST_TOPIC_LINES - len(lines)  # lines of the first 199 topics
    per, extra = divmod(others, TOPICS - 1)
    n = 0
    for t in range(1, TOPICS):
        size = per + (1 if t <= extra else 0)
        lines.append(f"&TOPIC{t:03d}  Topic number {t}")
        for _ in range(size - 1):
            lines.append(text_line(n))
            n += 1
    lines.append(f"&TOPIC{TOPICS:03d}  The long one")
    for i in range(LAST_TOPIC_LINES - 1):
        lines.append(text_line(n) if i < LAST_TOPIC_LINES - 2 else " the very last line of the last topic")
        n += 1
    assert len(lines) == TOTAL_LINES
    return "\n".join(lines) + "\n"


def timed_key(talvor, key, expect):
    talvor.quiet(QUIET_S)
    since = talvor.mark()
    stamp = talvor.write(key)
    if talvor.wait_for(expect, 10, since) is None:
        raise RuntimeError(f"{expect!r} did not appear: " + repr(bytes(talvor.output[-300:])))
    return (talvor.settle(QUIET_S) - stamp) / 1e6


def one_run(build):
    data = harness.DataDir(files={"TALVOR.HLP": help_file()})
    rig = harness.Rig(build, data.path, pace=True, timing=False)
    talvor = None
    try:
        talvor = harness.Talvor(build, data.path, rig.port)
        if talvor.prompt() is None:
            raise RuntimeError("TALVOR did not reach its prompt: " + repr(bytes(talvor.output[-300:])))
        since = talvor.mark()
        talvor.line("HELP")
        if talvor.wait_for(b"TOPIC001", 10, since) is None:
            raise RuntimeError("no topic list")
        talvor.quiet(QUIET_S)
        talvor.write(END_KEY)  # the bar to the last topic
        enter = timed_key(talvor, b"\r", b"The long one")
        end = timed_key(talvor, END_KEY, b"the very last line")
        talvor.write(b"\x1b")
        talvor.quiet(QUIET_S)
        talvor.write(b"\x1b")
        talvor.quiet(QUIET_S)
        return enter, end
    finally:
        if talvor:
            talvor.exit()
        rig.stop()
        data.remove()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    enters, ends = [], []
    for _ in range(harness.RUNS):
        enter, end = one_run(build)
        enters.append(enter)
        ends.append(end)
    n = f"median of {harness.RUNS}, nproc {harness.cores()}; runs "
    harness.report("help viewer: Enter on a 5,000-line topic", f"{harness.median(enters):.2f} ms", "<= 10 ms",
                   extra=n + " ".join(f"{v:.2f}" for v in enters))
    harness.report("help viewer: End inside it", f"{harness.median(ends):.2f} ms", "<= 10 ms",
                   extra=n + " ".join(f"{v:.2f}" for v in ends))


if __name__ == "__main__":
    main()
