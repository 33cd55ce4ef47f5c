#!/usr/bin/env python3
"""Set-frequency stream: other station software tuning the rig through
TALVOR's rig server as fast as the line lets it.

TALVOR runs with TALVOR_SERVE (hamlib's rigctld protocol on 127.0.0.1) against
rigsim --pace --timing, the panel hidden. One client on a TCP socket with
TCP_NODELAY opens the way hamlib's network rig does (\\dump_state, v); then
bench/stream_client (built beside talvor; C++, so that the client is not what
is measured) sends 1,000 "F VFOA <hz>" requests (frequencies spread over
100 kHz-30 MHz) on a connection of its own, each after the RPRT 0 of the one
before.

The figure: from the first byte of the first F command on the line (C.first)
to the end of the wire slot of the last one's ";" (C.end), over the wire time
of every character that crossed the line in that time (commands and answers,
each with its ";"). 1.00 is the line itself.

Also shown: the exchanges each F cost (must be exactly one: the F command),
the median gap on the line between one F command's end and the next one's
first byte, and how much of that the client itself spent (from its recv of
RPRT 0 returning to the start of its send of the next request).

The floor under it: bench/serve_floor in TALVOR's place, which turns each F
request into its command and answers RPRT 0 once the command's wire time has
passed (TALVOR's own rule), and does nothing else.

    python3 bench/stream.py [build-dir]
"""
import os, random, re, socket, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

REQUESTS = int(os.environ.get("STREAM_REQUESTS", "1000"))
CLIENT = os.environ.get("STREAM_CLIENT", "native")
SET_F = re.compile(r"^F[AB]\d{11}$")


def read_until(sock, buffer, end):
    while buffer.find(end) < 0:
        data = sock.recv(65536)
        if not data:
            raise RuntimeError("TALVOR closed the connection")
        buffer.extend(data)
    cut = buffer.index(end) + len(end)
    reply = bytes(buffer[:cut])
    del buffer[:cut]
    return reply


def native_client(build, port, requests):
    client = subprocess.run([os.path.join(build, "stream_client"), str(port)], input=requests,
                            capture_output=True, text=True, timeout=REQUESTS)
    if client.returncode != 0:
        raise RuntimeError("stream_client: " + client.stderr.strip())
    return [line.split(" ", 2) for line in client.stdout.splitlines()]


def python_client(build, port, requests):
    """The same as stream_client, in Python (STREAM_CLIENT=python)."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=30)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    lines = [line.encode() + b"\n" for line in requests.splitlines()]
    rows, buffer = [], bytearray()
    for line in lines:
        sent = time.monotonic_ns()
        sock.sendall(line)
        while b"\n" not in buffer:
            data = sock.recv(65536)
            if not data:
                raise RuntimeError("TALVOR closed the connection")
            buffer.extend(data)
        answered = time.monotonic_ns()
        cut = buffer.index(b"\n")
        rows.append([sent, answered, buffer[:cut].decode()])
        del buffer[:cut + 1]
    sock.close()
    return rows


def one_run(build, seed, floor=False, panel=False, requests_count=None):
    """One stream; with `floor`, bench/serve_floor in TALVOR's place; with
    `panel`, TALVOR's status panel shown (INFORMATION ON) meanwhile."""
    count = requests_count or REQUESTS
    work = h.DataDir()
    rig = h.Rig(build, work.path)
    port = h.free_port()
    if floor:
        talvor = h.Talvor(build, work.path, rig.port,
                          argv=[os.path.join(os.path.abspath(build), "serve_floor"), rig.port, str(port)])
    else:
        talvor = h.Talvor(build, work.path, rig.port, env={"TALVOR_SERVE": str(port)})
    try:
        if floor:
            talvor.drain(0.3)
        elif talvor.prompt(15) is None:
            raise RuntimeError("TALVOR did not reach its prompt")
        talvor.quiet(0.3)
        if panel:
            talvor.line("INFORMATION ON")
            talvor.quiet(0.5)
        sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        buffer = bytearray()
        # What hamlib's network rig asks first: the capabilities, the VFO.
        sock.sendall(b"\\dump_state\n")
        read_until(sock, buffer, b"done\n")
        sock.sendall(b"v\n")
        read_until(sock, buffer, b"\n")
        sock.close()
        time.sleep(0.1)

        rng = random.Random(seed)
        freqs = [rng.randrange(100_000, 30_000_000) for _ in range(count)]
        requests = "".join(f"F VFOA {hz}\n" for hz in freqs)
        started = time.monotonic_ns()
        rows = (python_client if CLIENT == "python" else native_client)(build, port, requests)
        failures = sum(1 for r in rows if len(r) < 3 or r[2] != "RPRT 0")
        client_ns = [int(b[0]) - int(a[1]) for a, b in zip(rows, rows[1:])]
        latency_ns = [int(r[1]) - int(r[0]) for r in rows]
    finally:
        if floor:
            talvor.proc.kill()
            talvor.proc.wait()
            os.close(talvor.fd)
        else:
            talvor.exit()
        rig.stop()
    events = rig.events()
    work.remove()

    char = rig.char_ns()
    started_us = started // 1000
    after = [e for e in events if e.first >= started_us]
    sets = [e for e in after if e.kind == "C" and SET_F.match(e.text)]
    if len(sets) < count:
        raise RuntimeError(f"only {len(sets)} F commands in the timing record")
    first, last = sets[0], sets[count - 1]
    window = [e for e in events if first.first <= e.first <= last.first]
    wire_ns = sum((len(e.text) + 1) * char for e in window)
    span_ns = (last.end - first.first) * 1000
    others = [e for e in window if not (e.kind == "C" and SET_F.match(e.text))]
    expected = [f"FA{hz:011d}" for hz in freqs]
    in_order = [e.text for e in sets[:count]] == expected
    gaps = [(b.first - a.end) for a, b in zip(sets, sets[1:count])]
    return {
        "figure": span_ns / wire_ns,
        "others": len(others),
        "other_texts": sorted({e.text[:2] for e in others}),
        "in_order": in_order,
        "failures": failures,
        "gap_us": h.median(gaps),
        "gap_p99_us": h.percentile(gaps, 99),
        "client_us": h.median(client_ns) / 1000,
        "wire_s": wire_ns / 1e9,
        "latency_p99_ms": h.percentile(latency_ns, 99) / 1e6,
        "latency_median_ms": h.median(latency_ns) / 1e6,
    }


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = [one_run(build, seed) for seed in range(h.RUNS)]
    figure = h.median([r["figure"] for r in runs])
    extra = (f"{REQUESTS} F requests, {h.RUNS} runs, {CLIENT} client, nproc {h.cores()}; "
             f"runs {' '.join('%.4f' % r['figure'] for r in runs)}; "
             f"line gap median {h.median([r['gap_us'] for r in runs]):.0f} us "
             f"(p99 {h.median([r['gap_p99_us'] for r in runs]):.0f} us), "
             f"of it the client {h.median([r['client_us'] for r in runs]):.0f} us; "
             f"exchanges besides the F commands {max(r['others'] for r in runs)}"
             f"{' ' + ','.join(runs[0]['other_texts']) if runs[0]['other_texts'] else ''}; "
             f"F commands {'in order' if all(r['in_order'] for r in runs) else 'NOT as sent'}; "
             f"replies other than RPRT 0: {sum(r['failures'] for r in runs)}")
    h.report("set-frequency stream (span/wire)", f"{figure:.4f}", "<= 1.01",
             wire=f"{h.median([r['wire_s'] for r in runs]):.2f} s", extra=extra)
    floors = [one_run(build, seed, floor=True) for seed in range(h.RUNS)]
    h.report("set-frequency stream floor (serve_floor)", f"{h.median([r['figure'] for r in floors]):.4f}",
             "(none)", extra="a server that only writes the F command and answers after its wire time, "
                             "in TALVOR's place; runs " + " ".join("%.4f" % r["figure"] for r in floors)
                             + f"; line gap median {h.median([r['gap_us'] for r in floors]):.0f} us")


if __name__ == "__main__":
    main()
