"""listing() against the program on the same threads, and against another build's listing().

    PYTHONPATH=build/python /usr/bin/python3 bench/python_listing.py HZPLOT FILE [OTHER]

HZPLOT is the built program, FILE a horizon file (bench/make_horizons), OTHER
the python/ folder of another build (the one before a change). For -m, -u, -t
and -u -m, RUNS rounds (5 unless the variable says), each timing in turn
`hzplot FILE SWITCHES --listing=X --device=memory --no-wait`, listing(FILE,
SWITCHES) in a fresh interpreter of this build, the same on one thread and,
with OTHER, listing() of that build. All take the threads of HZPLOT_THREADS,
else one per processor this process may use. Prints the medians of the
times, the medians of the rounds' ratios, and each listing()'s peak memory
beyond what its interpreter held before the call; checks every listing
against the program's.
"""
import hashlib
import os
import statistics
import subprocess
import sys
import tempfile
import time

program, path = sys.argv[1], sys.argv[2]
other = sys.argv[3] if len(sys.argv) > 3 else None
runs = int(os.environ.get("RUNS", "5"))
threads = os.environ.get("HZPLOT_THREADS") or str(len(os.sched_getaffinity(0)))

# The peak is the kernel's, reset before the call (clear_refs 5).
CALL = """
import hashlib, sys, time
import hzplot
def status(field):
    with open("/proc/self/status") as lines:
        return next(int(l.split()[1]) for l in lines if l.startswith(field + ":"))
with open("/proc/self/clear_refs", "w") as clear:
    clear.write("5")
before = status("VmRSS")
start = time.perf_counter()
text = hzplot.listing(sys.argv[1], sys.argv[2])
took = time.perf_counter() - start
grown = status("VmHWM") - before
print(took, grown // 1024, hashlib.sha1(text.encode()).hexdigest())
"""


def in_python(python_path, call_threads):
    env = {**os.environ, "PYTHONPATH": python_path, "HZPLOT_THREADS": call_threads}

    def run(switches):
        done = subprocess.run([sys.executable, "-c", CALL, path, switches], env=env,
                              check=True, capture_output=True, text=True)
        took, grown, digest = done.stdout.split()
        return float(took), int(grown), digest
    return run


def the_program(listed):
    env = {**os.environ, "HZPLOT_THREADS": threads}

    def run(switches):
        command = [program, path, *switches.split(), f"--listing={listed}", "--device=memory",
                   "--no-wait"]
        start = time.perf_counter()
        subprocess.run(command, check=True, env=env, stderr=subprocess.DEVNULL)
        took = time.perf_counter() - start
        with open(listed, "rb") as text:
            return took, None, hashlib.sha1(text.read()).hexdigest()
    return run


here = os.environ.get("PYTHONPATH", "")
with tempfile.TemporaryDirectory() as folder:
    contenders = {"program": the_program(os.path.join(folder, "listing")),
                  "listing()": in_python(here, threads),
                  "listing() 1 thread": in_python(here, "1")}
    if other is not None:
        contenders["other listing()"] = in_python(other, threads)
    print(f"{path}, {threads} threads, {runs} rounds; median s (peak MB beyond the start)")
    for switches in ("-m", "-u", "-t", "-u -m"):
        times = {name: [] for name in contenders}
        peaks = {name: [] for name in contenders}
        for _ in range(runs):
            digests = set()
            for name, run in contenders.items():
                took, grown, digest = run(switches)
                times[name].append(took)
                peaks[name].append(grown)
                digests.add(digest)
            assert len(digests) == 1, f"{switches}: the listings differ"
        line = [f"{switches:6}"]
        for name in contenders:
            peak = "" if peaks[name][0] is None else f" ({max(peaks[name])} MB)"
            line.append(f"{name} {statistics.median(times[name]):.3f}{peak}")
        ratios = [("listing()", "program"), ("listing()", "other listing()"),
                  ("listing() 1 thread", "other listing()")]
        for a, b in ratios:
            if a in times and b in times:
                ratio = statistics.median(x / y for x, y in zip(times[a], times[b]))
                line.append(f"{a}/{b} {ratio:.2f}")
        print(", ".join(line))
