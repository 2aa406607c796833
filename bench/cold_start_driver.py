#!/usr/bin/env python3
"""Cold start of the host program beside a bare Qt Widgets window, measured from outside.

A second opinion on bench_cold_start, written apart from it: this script starts the host
program and the bare window itself, in turns (which goes first alternates), offscreen, each in
a fresh copy of a profile folder, and times each from the spawn to the moment its
"first-frame-ms=" line arrives on standard output. It also takes the CPU time of each whole
run (to its exit) and the peak memory printed at the first frame. Every figure is given as the
median of the host's runs over the median of the bare window's, with the spread of the pairs'
ratios and the load average before and after.

    bench/cold_start_driver.py --host build-rel/host/kavrel_mobile \
        --bare build-rel/bench/bench_bare_window [--profile DIR] [--runs 15] \
        [--old OTHER_HOST] [--text-window]

--old starts a second host program (an earlier build) in the same turns, so a change is measured
against what it changes in one run. --text-window also starts the bare window with one Arabic
label (bench_bare_window --arabic-label): not the floor, but what showing any text at all costs.

Without --profile the host starts with an empty folder (a fresh installation). The folders of
a returning user and of an upgrade are written by bench_cold_start when it is run with
KAVREL_COLD_START_PROFILES=DIR (it writes DIR/returning and DIR/upgrade and exits).
Nothing here reaches the network: the host's store address is a closed port of this machine.
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import tempfile
import time
import uuid


def start_once(command, profile):
    """One start to the first frame: (wall ms to the first frame, CPU ms of the run, peak KB)."""
    with tempfile.TemporaryDirectory(prefix="kavrel-start-") as folder:
        if profile:
            for name in os.listdir(profile):
                path = os.path.join(profile, name)
                if os.path.isfile(path):
                    shutil.copy(path, os.path.join(folder, name))
            os.sync()
        env = dict(os.environ)
        env.update({
            "QT_QPA_PLATFORM": "offscreen",
            "KAVREL_EXIT_AFTER_FIRST_FRAME": "1",
            "KAVREL_MEASURE_START": "1",
            "KAVREL_INSTANCE_KEY": uuid.uuid4().hex,
            "KAVREL_APP_SUPPORT_DIR": folder,
            "KAVREL_API_ORIGIN": "http://127.0.0.1:9",
        })
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        began = time.monotonic()
        child = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        frame_ms, peak_kb = None, None
        for line in child.stdout:
            if frame_ms is None and line.startswith(b"first-frame-ms="):
                frame_ms = (time.monotonic() - began) * 1000.0
            if line.startswith(b"frame-peak-rss-kb="):
                peak_kb = int(line.split(b"=", 1)[1])
        child.wait()
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu_ms = ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)) * 1000.0
        if frame_ms is None:
            raise SystemExit(f"{' '.join(command)} reported no first frame (exit {child.returncode})")
        return frame_ms, cpu_ms, peak_kb


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--profile", default="")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--old", default="", help="an earlier host program, started in the same turns")
    parser.add_argument("--text-window", action="store_true",
                        help="also the bare window with one Arabic label")
    args = parser.parse_args()

    # Every program once per round; the order turns round by round, so none is always first.
    programs = [("host", [args.host], args.profile), ("bare", [args.bare], "")]
    if args.old:
        programs.append(("old host", [args.old], args.profile))
    if args.text_window:
        programs.append(("text window", [args.bare, "--arabic-label"], ""))

    load_before = os.getloadavg()[0]
    # One start of each first, untimed: the files come into the page cache alike.
    for _, command, profile in programs:
        start_once(command, profile)
    results = {name: [] for name, _, _ in programs}
    for run in range(args.runs):
        shift = run % len(programs)
        order = programs[shift:] + programs[:shift]
        if run % 2:
            order.reverse()
        for name, command, profile in order:
            results[name].append(start_once(command, profile))
    load_after = os.getloadavg()[0]

    def column(rows, k):
        return [r[k] for r in rows]

    print(f"profile: {args.profile or 'empty'}  runs: {args.runs} each, interleaved  "
          f"load average: {load_before:.1f} before, {load_after:.1f} after")
    bare = results["bare"]
    for k, name in ((0, "first frame (wall)"), (1, "CPU of the run"), (2, "peak memory at the frame")):
        unit = "KB" if k == 2 else "ms"
        b = column(bare, k)
        print(f"{name}: bare window {statistics.median(b):8.1f} {unit}")
        for label, _, _ in programs:
            if label == "bare":
                continue
            h = column(results[label], k)
            pairs = sorted(x / y for x, y in zip(h, b))
            print(f"    {label:12s} {statistics.median(h):8.1f} {unit}  ratio {statistics.median(h) / statistics.median(b):.2f}x  "
                  f"(pairs {pairs[0]:.2f}-{pairs[-1]:.2f}, quartiles {pairs[len(pairs) // 4]:.2f}-{pairs[3 * len(pairs) // 4]:.2f})")


if __name__ == "__main__":
    main()
