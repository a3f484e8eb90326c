#!/usr/bin/env python3
"""Soak: runs hzplot on random mutations of the bundled examples.

Every run must end with the plot (status 0) or with a message on the error
stream (status 1), never by a signal or another status (a sanitizer's report,
with ASAN_OPTIONS=exitcode=99), and within the time limit. Prints the
counts; exits 1 if any run broke the rule, keeping its input in the work
folder.

usage: tests/soak.py [--runs N] [--seed S] [--binary PATH] [--work DIR]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = [os.path.join(ROOT, "examples", name) for name in ("line12.hor", "two_horizons.hor")]
SWITCHES = [["-t"], ["-u"], ["-m"], ["-t", "-o"], ["-u", "-o"], ["-m", "-o"], ["-u", "-t"], ["-m", "-u"]]
ODD_NUMBERS = [b"0", b"-0", b"1e38", b"-1e38", b"3.4e38", b"1e39", b"1e-45", b"1e-50", b"inf", b"nan",
               b"0x10", b"65536", b"-32769", b"2", b"-2", b"1e308", b"1e-320", b"40000", b"-1", b"1",
               b"709.8", b"1420", b"99999999999999999999", b"1.0", b".", b"+", b"-"]


def mutate(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 3)):
        kind = rng.randrange(7)
        where = rng.randrange(len(data) + 1)
        if kind == 0 and data:  # flip a bit
            i = rng.randrange(len(data))
            data[i] ^= 1 << rng.randrange(8)
        elif kind == 1:  # insert a random byte
            data[where:where] = bytes([rng.randrange(256)])
        elif kind == 2 and data:  # delete a stretch
            del data[where:where + rng.randint(1, 64)]
        elif kind == 3:  # replace a number with an odd one
            tokens = data.split(b" ")
            i = rng.randrange(len(tokens))
            tokens[i] = rng.choice(ODD_NUMBERS) + (b"\n" if tokens[i].endswith(b"\n") else b"")
            data = bytearray(b" ".join(tokens))
        elif kind == 4:  # duplicate a chunk
            start = rng.randrange(len(data) + 1)
            data[where:where] = data[start:start + rng.randint(1, 400)]
        elif kind == 5:  # cut the file
            data = data[:where]
        else:  # line ends to CRLF, or a Ctrl-Z
            data = bytearray(data.replace(b"\n", b"\r\n")) if rng.random() < 0.5 else data + b"\x1a"
    return bytes(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "hzplot"))
    parser.add_argument("--work", default=None)
    parser.add_argument("--limit", type=float, default=5.0, help="seconds a run may take")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    # Paths are taken from the current directory; the runs happen in work.
    binary = os.path.abspath(args.binary)
    if args.work:
        work = os.path.abspath(args.work)
        os.makedirs(work, exist_ok=True)
    else:
        work = tempfile.mkdtemp(prefix="hzplot-soak-")
    originals = [open(path, "rb").read() for path in EXAMPLES]
    env = dict(os.environ, HZPLOT_DEVICE="png:" + os.path.join(work, "plot.png"),
               SOURCE_DATE_EPOCH="668164023")
    counts = {"plot": 0, "message": 0, "signal": 0, "other status": 0, "silent failure": 0,
              "too slow": 0}
    slowest = 0.0
    for run in range(args.runs):
        path = os.path.join(work, "input.hor")
        with open(path, "wb") as f:
            f.write(mutate(rng.choice(originals), rng))
        switches = rng.choice(SWITCHES)
        start = time.monotonic()
        try:
            result = subprocess.run([binary, path] + switches, cwd=work, env=env,
                                    input=b"listing.lst\n", capture_output=True, timeout=args.limit)
            verdict = ("plot" if result.returncode == 0 else
                       "signal" if result.returncode < 0 else
                       "other status" if result.returncode != 1 else
                       "message" if result.stderr.strip() else "silent failure")
        except subprocess.TimeoutExpired:
            verdict = "too slow"
        slowest = max(slowest, time.monotonic() - start)
        counts[verdict] += 1
        if verdict not in ("plot", "message"):
            kept = os.path.join(work, "broke-%04d.hor" % run)
            os.replace(path, kept)
            print("run %d %s: %s %s" % (run, verdict, kept, " ".join(switches)), file=sys.stderr)

    print("runs %d: %s; slowest %.2f s" % (
        args.runs, ", ".join("%s %d" % (k, v) for k, v in counts.items()), slowest))
    return 0 if counts["plot"] + counts["message"] == args.runs else 1


if __name__ == "__main__":
    sys.exit(main())
