#!/usr/bin/env python3
"""The rig server beside the rest of TALVOR, against rigsim --pace --timing.

Four figures, each the median over BENCH_RUNS runs (default 5):

- stream, panel shown: 300 "F VFOA <hz>" requests as bench/stream.py sends
  them, with TALVOR's status panel shown (INFORMATION ON), so that the
  panel's refreshes share the line with the client. The figure is the span
  on the line over the wire time of every character in it (the panel's IF
  polls counted as wire, as they are the line's work too), and the 99th
  percentile of a request's time from its send to its reply. Goal: 1.02,
  40 ms.
- gets during a transfer: 8 clients, each sending f, m and v (one after the
  other, each once the one before is answered) every 100 ms, during MEMORY
  PUT and MEMORY GET of 100 channels. The figure is a get's time from its
  send to its reply, median and 99th percentile, with the replies that were
  no value counted, and the transfer's taken / wire time beside it (as
  bench/transfer.py measures it). Goal: p99 5 ms, the transfer 1.01.
- PTT: "T 1" from a client to TX's first byte on the line, once with an IF
  answer younger than half a second (an "f" 100 ms before) and once without
  (nothing asked for a second). Beside it the floor: the wire time of one IF
  exchange (IF; and its 38-character answer). Goal: within one IF exchange,
  100 ms at 4800 baud.
- poll cost: the commands a logger's poll v, f, m, s, t costs the line, with
  and without VFO names (f VFOA ... as rigctl sends them when \\chk_vfo
  answers 1), with an IF answer older than half a second and younger. Goal:
  one IF, and nothing.

    python3 bench/serve.py [build-dir]
"""
import os, socket, sys, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402
import stream  # noqa: E402
import transfer  # noqa: E402

STREAM_REQUESTS = int(os.environ.get("SERVE_STREAM_REQUESTS", "300"))
CLIENTS = 8
POLL_S = 0.1
PTT_TRIES = int(os.environ.get("SERVE_PTT_TRIES", "8"))
IF_EXCHANGE_CHARS = 3 + 38


class Client:
    """One connection; ask() sends a line and returns (reply, seconds)."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = bytearray()

    def ask(self, line, lines=1):
        sent = time.monotonic_ns()
        self.sock.sendall(line.encode() + b"\n")
        while self.buffer.count(b"\n") < lines:
            data = self.sock.recv(65536)
            if not data:
                raise RuntimeError("TALVOR closed the connection")
            self.buffer.extend(data)
        answered = time.monotonic_ns()
        cut = 0
        for _ in range(lines):
            cut = self.buffer.index(b"\n", cut) + 1
        reply = bytes(self.buffer[:cut]).decode()
        del self.buffer[:cut]
        return reply, (answered - sent) / 1e9, sent

    def close(self):
        self.sock.close()


class Poller(threading.Thread):
    """A logger: f, m and v every POLL_S, each reply timed."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.client = Client(port)
        self.stop = threading.Event()
        self.times = []  # (send ns, seconds)
        self.odd = 0
        self.error = None

    def run(self):
        try:
            while not self.stop.is_set():
                began = time.monotonic()
                for line, lines in (("f", 1), ("m", 2), ("v", 1)):
                    reply, took, sent = self.client.ask(line, lines)
                    self.times.append((sent, took))
                    if reply.startswith("RPRT"):
                        self.odd += 1
                self.stop.wait(max(0.0, POLL_S - (time.monotonic() - began)))
        except (OSError, RuntimeError) as e:
            self.error = e

    def close(self):
        self.stop.set()
        self.join(10)
        self.client.close()


def served_session(build, panel=False):
    """TALVOR with TALVOR_SERVE on a paced rig with 100 filled channels."""
    port = h.free_port()
    session = transfer.Session(build, env={"TALVOR_SERVE": str(port)})
    session.port = port
    if panel:
        session.talvor.line("INFORMATION ON")
        session.talvor.quiet(0.5)
    return session


def transfer_gets(build):
    """{op: (latencies s, odd replies, taken/wire)} for PUT and GET with 8 pollers."""
    session = served_session(build)
    out = {}
    marks = []
    try:
        for op in ("PUT", "GET"):
            pollers = [Poller(session.port) for _ in range(CLIENTS)]
            for p in pollers:
                p.start()
            time.sleep(0.5)
            start, keys = transfer.run_operation(session, op)
            for p in pollers:
                p.close()
                if p.error:
                    raise RuntimeError(f"a client failed: {p.error}")
            marks.append((op, start, keys, pollers))
    finally:
        session.close()
    events = session.rig.events()
    session.remove()
    for op, start, keys, pollers in marks:
        taken, wire, _ = transfer.measure(events, start, keys)
        picked = h.events_between(events, start, "LK0", from_command="LK1")
        first_us, last_us = picked[0].first, picked[-1].end
        during = [took for p in pollers for sent, took in p.times if first_us <= sent // 1000 <= last_us]
        out[op] = (during, sum(p.odd for p in pollers), taken / wire)
    return out


def ptt_and_polls(build):
    """PTT latencies (fresh, stale) in ms, and the commands each kind of poll cost."""
    session = served_session(build)
    rig, c = session.rig, None
    ptt = {"fresh": [], "stale": []}
    polls = {}
    try:
        c = Client(session.port)
        c.ask("\\chk_vfo")
        for _ in range(PTT_TRIES):
            for kind in ("stale", "fresh"):
                if kind == "fresh":
                    c.ask("f")
                    time.sleep(0.1)
                else:
                    time.sleep(1.0)
                reply, _, sent = c.ask("T 1")
                if reply != "RPRT 0\n":
                    raise RuntimeError("T 1 answered " + reply.strip())
                ptt[kind].append(sent)
                time.sleep(0.05)
                c.ask("T 0")
                time.sleep(0.1)
        for name, lines in (("plain", [("v", 1), ("f", 1), ("m", 2), ("s", 2), ("t", 1)]),
                            ("named", [("v VFOA", 1), ("f VFOA", 1), ("m VFOA", 2), ("s VFOA", 2),
                                       ("t VFOA", 1)])):
            for age in ("old", "young"):
                time.sleep(0.6 if age == "old" else 0.0)
                if age == "young":
                    c.ask("f")
                    time.sleep(0.2)
                rig.settle_log()
                before = len(rig.commands())
                for line, n in lines:
                    c.ask(line, n)
                rig.settle_log()
                polls[(name, age)] = rig.commands()[before:]
    finally:
        if c:
            c.close()
        session.close()
    events = rig.events()
    session.remove()
    commands = [e for e in events if e.kind == "C"]
    latency = {}
    for kind, sends in ptt.items():
        values = []
        for sent in sends:
            tx = next((e for e in commands if e.text == "TX" and e.first >= sent // 1000), None)
            if tx is None:
                raise RuntimeError("a T 1's TX is not in the timing record")
            before = [e.text for e in commands if sent // 1000 <= e.first < tx.first]
            values.append(((tx.first - sent / 1000) / 1000, before))
        latency[kind] = values
    return latency, polls


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    char_ms = h.char_ns() / 1e6

    runs = [stream.one_run(build, seed, panel=True, requests_count=STREAM_REQUESTS) for seed in range(h.RUNS)]
    hidden = [stream.one_run(build, seed, requests_count=STREAM_REQUESTS) for seed in range(h.RUNS)]
    h.report("set-frequency stream, panel shown (span/wire)",
             f"{h.median([r['figure'] for r in runs]):.4f}, p99 {h.median([r['latency_p99_ms'] for r in runs]):.1f} ms",
             "<= 1.02, p99 <= 40 ms",
             extra=f"{STREAM_REQUESTS} F requests, {h.RUNS} runs; runs "
                   f"{' '.join('%.4f' % r['figure'] for r in runs)}; latency median "
                   f"{h.median([r['latency_median_ms'] for r in runs]):.1f} ms; exchanges besides F "
                   f"{max(r['others'] for r in runs)} {','.join(runs[0]['other_texts'])}; panel hidden: "
                   f"{h.median([r['figure'] for r in hidden]):.4f}, p99 "
                   f"{h.median([r['latency_p99_ms'] for r in hidden]):.1f} ms; replies other than RPRT 0: "
                   f"{sum(r['failures'] for r in runs + hidden)}")

    per_op = {"PUT": [], "GET": []}
    for _ in range(h.RUNS):
        for op, result in transfer_gets(build).items():
            per_op[op].append(result)
    for op, rows in per_op.items():
        h.report(f"gets during MEMORY {op}, {CLIENTS} clients (ms)",
                 f"median {h.median([h.median(r[0]) * 1000 for r in rows]):.2f} "
                 f"p99 {h.median([h.percentile(r[0], 99) * 1000 for r in rows]):.2f}",
                 "p99 <= 5 ms, transfer <= 1.01",
                 extra=f"f, m, v every {POLL_S * 1000:.0f} ms a client, {h.RUNS} runs, "
                       f"{sum(len(r[0]) for r in rows)} gets, max "
                       f"{max(max(r[0]) for r in rows) * 1000:.1f} ms, replies no value "
                       f"{sum(r[1] for r in rows)}; transfer taken/wire "
                       f"{h.median([r[2] for r in rows]):.4f}")

    ptt = {"fresh": [], "stale": []}
    polls = None
    for _ in range(h.RUNS):
        latency, polls_run = ptt_and_polls(build)
        for kind, values in latency.items():
            ptt[kind].append(values)
        polls = polls if polls and any(polls.values()) else polls_run
        for key, cmds in polls_run.items():
            if len(cmds) > len(polls.get(key, [])):
                polls[key] = cmds
    floor_ms = IF_EXCHANGE_CHARS * char_ms
    for kind in ("stale", "fresh"):
        medians = [h.median([v for v, _ in run]) for run in ptt[kind]]
        before = sorted({",".join(b) or "none" for run in ptt[kind] for _, b in run})
        h.report(f"T 1 to TX on the line, IF {'older' if kind == 'stale' else 'younger'} than 0.5 s (ms)",
                 f"{h.median(medians):.1f}",
                 "<= 1 IF exchange (100 ms)" if kind == "stale" else "no exchange before TX",
                 extra=f"{PTT_TRIES} a run, {h.RUNS} runs; floor: one IF exchange {floor_ms:.1f} ms; "
                       f"commands before TX: {' / '.join(before)}")
    for name in ("plain", "named"):
        old, young = polls[(name, "old")], polls[(name, "young")]
        h.report(f"poll v f m s t{' with VFOA' if name == 'named' else ''}: commands",
                 f"{len(old)} / {len(young)}", "1 IF / none",
                 extra=f"IF older than 0.5 s: {' '.join(old) or 'none'}; younger: {' '.join(young) or 'none'}; "
                       f"the most of {h.RUNS} runs")


if __name__ == "__main__":
    main()
