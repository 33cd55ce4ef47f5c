#!/usr/bin/env python3
"""What TALVOR costs while nobody types.

Each run starts three sessions side by side, each TALVOR on an 80x25
terminal of the benchmark's own against its own `rigsim --pace`: one with the
status panel shown (INFORMATION ON), one with it hidden from the start and
one with it shown and hidden again (INFORMATION OFF), which must leave nothing
ticking. After the first 5 seconds the next 60 are counted
(BENCH_IDLE_SECONDS to try a shorter span):

  idle CPU             CPU time of the shown session (/proc/PID/schedstat),
                       as a share of one core
  idle wake-ups        voluntary context switches (/proc/PID/status): the
                       times TALVOR went to sleep and was woken, per second
  terminal output      bytes and writes to TALVOR's terminal per second with
                       the panel shown and the rig unchanged (a write is one
                       read of the terminal's output that brought bytes; the
                       write() calls TALVOR made, to the terminal and the
                       line together, are given beside them from /proc/PID/io)

    python3 bench/idle.py [build-dir]
"""
import os, sys, threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SETTLE_S = 5
SPAN_S = float(os.environ.get("BENCH_IDLE_SECONDS", "60"))


class Session:
    def __init__(self, build, lines):
        self.data = harness.DataDir()
        self.rig = harness.Rig(build, self.data.path, pace=True, timing=False)
        self.talvor = harness.Talvor(build, self.data.path, self.rig.port)
        if self.talvor.prompt() is None:
            raise RuntimeError("TALVOR did not reach its prompt: " + repr(bytes(self.talvor.output[-300:])))
        for line in lines:
            since = self.talvor.mark()
            self.talvor.line(line)
            if self.talvor.prompt(since=since) is None:
                raise RuntimeError("no prompt after " + line)

    def measure(self):
        t = self.talvor
        t.drain(SETTLE_S)
        cpu0, sw0 = harness.cpu_ns(t.pid), harness.voluntary_switches(t.pid)
        calls0 = harness.write_calls(t.pid)
        first = len(t.chunks)
        self.bytes, self.writes = t.drain(SPAN_S)
        cpu1, sw1 = harness.cpu_ns(t.pid), harness.voluntary_switches(t.pid)
        self.write_calls = harness.write_calls(t.pid) - calls0
        self.cpu_share = (cpu1 - cpu0) / (SPAN_S * 1e9)
        self.switches = sw1 - sw0
        chunks = t.chunks[first:]
        self.typical = chunks[len(chunks) // 2][1] if chunks else b""

    def close(self):
        self.talvor.exit()
        self.rig.stop()
        self.data.remove()


def one_run(build):
    sessions = [Session(build, ["INFORMATION ON"]), Session(build, []),
                Session(build, ["INFORMATION ON", "INFORMATION OFF"])]
    try:
        threads = [threading.Thread(target=s.measure) for s in sessions]
        for th in threads:
            th.start()
        for th in threads:
            th.join()
        return sessions
    finally:
        for s in sessions:
            s.close()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    cpu, wake_shown, wake_hidden, wake_again, rate, writes, calls, typical = [], [], [], [], [], [], [], b""
    for _ in range(harness.RUNS):
        shown, hidden, again = one_run(build)
        cpu.append(shown.cpu_share * 100)
        wake_shown.append(shown.switches / SPAN_S)
        wake_hidden.append(hidden.switches)
        wake_again.append(again.switches)
        rate.append(shown.bytes / SPAN_S)
        writes.append(shown.writes / SPAN_S)
        calls.append(shown.write_calls / SPAN_S)
        typical = shown.typical
    n = f"median of {harness.RUNS}, {SPAN_S:g} s each, nproc {harness.cores()}"
    harness.report("idle CPU (panel shown)", f"{harness.median(cpu):.3f} % of a core", "<= 0.1 %",
                   extra=n + "; runs " + " ".join(f"{v:.3f}" for v in cpu))
    harness.report("idle wake-ups (panel hidden)", f"{harness.median(wake_hidden):g} in {SPAN_S:g} s", "0",
                   extra="runs " + " ".join(f"{v:g}" for v in wake_hidden)
                   + "; shown and hidden again: " + " ".join(f"{v:g}" for v in wake_again))
    harness.report("idle wake-ups (panel shown)", f"{harness.median(wake_shown):.2f} /s", "report",
                   extra="runs " + " ".join(f"{v:.2f}" for v in wake_shown))
    harness.report("terminal output while idle", f"{harness.median(rate):.1f} bytes/s", "about 51 bytes/s",
                   extra=f"{harness.median(writes):.2f} writes/s, {harness.median(calls):.2f} write() calls/s "
                         f"to terminal and line; a typical write {typical!r}")


if __name__ == "__main__":
    main()
