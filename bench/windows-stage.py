#!/usr/bin/env python3
"""Prints the runs of bench/windows-stage.sh as one markdown table: the reverb stage's CPU time and
wall time per block on Linux and on Windows under Wine, medians over the runs, and their ratios."""

import argparse
import statistics
import sys

from table import find, load

BLOCKS = (64, 256, 1024)


def side(paths):
    """Each run's results (one file a run), and the context the runs reported."""
    runs = [load([path]) for path in paths]
    context = {}
    for _, run_context in runs:
        context.update(run_context)
    return [medians for medians, _ in runs], context


def median(runs, benchmark, field, block):
    values = [entry[field] for entry in (find(medians, benchmark, rate=48000, block=block) for medians in runs)
              if entry is not None]
    return statistics.median(values) if values else None


def figure(value, unit=" us"):
    return "–" if value is None else f"{value:.1f}{unit}"


def ratio(windows, linux):
    return "–" if windows is None or linux is None else f"{windows / linux:.2f}"


def instructions(context):
    return f"FFT {context.get('fft', '?')}, multiply-add {context.get('multiply-add', '?')}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux", nargs="+", required=True)
    parser.add_argument("--windows", nargs="+", required=True)
    options = parser.parse_args()
    linux, linux_context = side(options.linux)
    windows, windows_context = side(options.windows)
    if not any(linux) or not any(windows):
        sys.exit("windows-stage.py: a side has no benchmark results")

    rows = [f"| Reverb stage at 48 kHz, medians of {len(linux)} Linux and {len(windows)} Windows runs "
            f"(Linux: {instructions(linux_context)}; Windows under Wine: {instructions(windows_context)}) "
            "| CPU per block, Linux | CPU per block, Windows | Windows ÷ Linux "
            "| Block time mean / p99, Linux | Block time mean / p99, Windows | Windows ÷ Linux, mean / p99 |",
            "| --- | --- | --- | --- | --- | --- | --- |"]
    for block in BLOCKS:
        cpu = [median(runs, "BM_ReverbStage", "cpu_time", block) for runs in (linux, windows)]
        mean = [median(runs, "BM_BlockTimes", "meanUs", block) for runs in (linux, windows)]
        p99 = [median(runs, "BM_BlockTimes", "p99Us", block) for runs in (linux, windows)]
        budget = 1.0e6 * block / 48000
        rows.append(f"| Block {block} (budget {budget:.0f} us) | {figure(cpu[0])} | {figure(cpu[1])} | {ratio(cpu[1], cpu[0])} "
                    f"| {figure(mean[0], '')} / {figure(p99[0])} | {figure(mean[1], '')} / {figure(p99[1])} "
                    f"| {ratio(mean[1], mean[0])} / {ratio(p99[1], p99[0])} |")
    print("\n".join(rows))


if __name__ == "__main__":
    main()
