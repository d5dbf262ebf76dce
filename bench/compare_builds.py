#!/usr/bin/env python3
"""Compares two builds of the benchmarks in one run.

    bench/compare_builds.py BEFORE_BENCH AFTER_BENCH [--rounds N] [--tolerance 0.05]
                            [-- extra Google Benchmark flags]

Runs the two benchmark programs in turn, ROUNDS times each (so that a load
that comes and goes on the machine falls on both alike), takes each row's
median real time over every repetition of every round, and prints a table of
the two medians and their ratio. Exits 1 when a row of the component side is
slower after than before by more than the tolerance; the rows of the raw
engine, GNU grep and ripgrep are shown as the control: the same code in both
builds, so their ratio tells how far the machine itself wandered.
"""

import argparse
import json
import statistics
import subprocess
import sys
import tempfile
from collections import defaultdict


def run_once(program, extra):
    # The program's own console output (with its ratio tables) is not read:
    # the rows come from Google Benchmark's JSON file.
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run(
            [program, "--benchmark_repetitions=3", f"--benchmark_out={out.name}",
             "--benchmark_out_format=json"] + extra,
            check=True, stdout=subprocess.DEVNULL)
        with open(out.name) as f:
            document = json.load(f)
    times = defaultdict(list)
    for row in document["benchmarks"]:
        if row.get("run_type") != "iteration" or row.get("error_occurred"):
            continue
        times[row["run_name"]].append(row["real_time"])
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--tolerance", type=float, default=0.05)
    parser.add_argument("extra", nargs="*")
    args = parser.parse_args()

    samples = {"before": defaultdict(list), "after": defaultdict(list)}
    for _ in range(args.rounds):
        for side, program in (("before", args.before), ("after", args.after)):
            for name, times in run_once(program, args.extra).items():
                samples[side][name].extend(times)

    worse = []
    print(f"{'benchmark':70} {'before':>12} {'after':>12} {'after/before':>13}")
    for name in samples["before"]:
        if name not in samples["after"]:
            continue
        before = statistics.median(samples["before"][name])
        after = statistics.median(samples["after"][name])
        ratio = after / before if before > 0 else float("inf")
        component = name.startswith("Component/") or name.startswith("rxc")
        flag = ""
        if component and ratio > 1 + args.tolerance:
            flag = "  slower"
            worse.append(name)
        print(f"{name[:70]:70} {before:12.1f} {after:12.1f} {ratio:13.3f}{flag}")
    if worse:
        print(f"{len(worse)} component rows slower by more than {args.tolerance:.0%}")
        return 1
    print(f"every component row within {args.tolerance:.0%} of the build before")
    return 0


if __name__ == "__main__":
    sys.exit(main())
