#!/usr/bin/env python3
"""Prints the benchmark medians of bench/run.sh as one markdown table."""

import argparse
import json
import re
import sys
from pathlib import Path

STAGE_TARGET = 1.5          # the reverb stage's CPU time over zita-convolver's, at most
CHAIN_TARGET = 20.0         # x real time, Default Preset, 48 kHz / 256, one core
CHAIN_DRIVE_TARGET = 10.0   # x real time with 4X oversampling and the drive on


def load_medians(paths):
    """Median aggregate of every benchmark, keyed by its name with its arguments as a dict."""
    medians = {}
    for path in paths:
        # A run whose filter matched nothing leaves an empty file.
        text = Path(path).read_text() if Path(path).is_file() else ""
        for entry in json.loads(text).get("benchmarks", []) if text.strip() else []:
            if entry.get("aggregate_name", "median") != "median" or entry.get("error_occurred"):
                continue
            name = entry["run_name"]
            parts = name.split("/")
            arguments = dict(part.split(":", 1) for part in parts[1:]
                             if re.fullmatch(r"\w+:-?\d+", part) and not part.startswith("iterations:"))
            medians[(parts[0], tuple(sorted(arguments.items())))] = entry
    return medians


def find(medians, benchmark, **arguments):
    key = (benchmark, tuple(sorted((name, str(value)) for name, value in arguments.items())))
    return medians.get(key)


def realtime(entry):
    return "–" if entry is None else f"{entry['xRealtime']:.1f}x"


def ratio(stage, zita):
    return None if stage is None or zita is None else stage["cpu_time"] / zita["cpu_time"]


def verdict(ok):
    return "**met**" if ok else "**missed**"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fft", default="JUCE")
    parser.add_argument("results", nargs="+")
    options = parser.parse_args()
    medians = load_medians(options.results)
    if not medians:
        sys.exit("table.py: no benchmark results")

    rows = []
    add = rows.append
    add(f"| Marovine Verb benchmarks, FFT backend {options.fft} (medians) | 44.1 kHz | 48 kHz |")
    add("| --- | --- | --- |")

    for block in (64, 256, 1024):
        for oversampling, label in ((0, "off"), (1, "2X"), (2, "4X")):
            cells = []
            for rate in (44100, 48000):
                entry = find(medians, "BM_Chain", rate=rate, block=block, os=oversampling, drive=0)
                cells.append("–" if entry is None else
                             f"{realtime(entry)} ({entry['samplesPerSecond'] / 1e6:.2f} M samples/s)")
            add(f"| Chain, Default Preset, block {block}, oversampling {label} | {cells[0]} | {cells[1]} |")
    for block in (64, 256, 1024):
        entry = find(medians, "BM_Chain", rate=48000, block=block, os=2, drive=100)
        if entry is not None:
            add(f"| Chain, Default Preset, block {block}, 4X, drive 100 % | – | {realtime(entry)} "
                f"({entry['samplesPerSecond'] / 1e6:.2f} M samples/s) |")

    for block in (64, 256, 1024):
        cells = []
        for rate in (44100, 48000):
            stage = find(medians, "BM_ReverbStage", rate=rate, block=block, head=512, copies=1)
            zita = find(medians, "BM_Zita", rate=rate, block=block, shared=1)
            r = ratio(stage, zita)
            cells.append("–" if r is None else f"{r:.2f} ({realtime(stage)} vs {realtime(zita)})")
        add(f"| Reverb stage ÷ zita-convolver CPU, block {block} (stage x RT vs zita x RT) | {cells[0]} | {cells[1]} |")

    for block in (64, 256, 1024):
        zita = find(medians, "BM_Zita", rate=48000, block=block, shared=1)
        for head in (512, 1024, 2048, 4096, 8192):
            for copies, how in ((1, "two copies"), (0, "one scratch, no copy")):
                if head == 512 and copies == 1:
                    continue
                stage = find(medians, "BM_ReverbStage", rate=48000, block=block, head=head, copies=copies)
                r = ratio(stage, zita)
                if r is not None:
                    add(f"| Idea: head {head}, {how}, block {block}: stage ÷ zita | – | {r:.2f} ({realtime(stage)}) |")
        unshared = ratio(find(medians, "BM_ReverbStage", rate=48000, block=block, head=512, copies=1),
                         find(medians, "BM_Zita", rate=48000, block=block, shared=0))
        if unshared is not None:
            add(f"| Stage ÷ zita with one input transform per engine (as JUCE does), block {block} | – | {unshared:.2f} |")

    equivalence = find(medians, "BM_Equivalence", rate=48000, block=256)
    if equivalence is not None:
        add(f"| Same output? zita vs stage: delay {equivalence['zitaDelay']:.0f} samples, largest difference "
            f"{equivalence['zitaDiff']:.1e} of peak; one scratch {equivalence['oneScratchDiff']:.1e}; "
            f"head 8192 {equivalence['head8192Diff']:.1e} | – | 48 kHz / 256 |")

    construct = find(medians, "BM_Construct")
    prepared = find(medians, "BM_ConstructAndPrepare")
    if construct is not None:
        add(f"| Construction alone (wall) | – | {construct['real_time']:.0f} ms |")
    if prepared is not None:
        add(f"| Construction until all four engines run their impulse responses (wall, prepareToPlay 48 kHz / 256) "
            f"| – | {prepared['real_time']:.0f} ms |")
        add(f"| Heap one instance holds with its four impulse responses loaded | – | {prepared['heapMiB']:.1f} MiB |")

    stage = ratio(find(medians, "BM_ReverbStage", rate=48000, block=256, head=512, copies=1),
                  find(medians, "BM_Zita", rate=48000, block=256, shared=1))
    chain = find(medians, "BM_Chain", rate=48000, block=256, os=0, drive=0)
    drive = find(medians, "BM_Chain", rate=48000, block=256, os=2, drive=100)
    if stage is not None:
        add(f"| Target: reverb stage ≤ {STAGE_TARGET}x zita at 48 kHz / 256 | – | {stage:.2f}x {verdict(stage <= STAGE_TARGET)} |")
    if chain is not None:
        add(f"| Target: chain ≥ {CHAIN_TARGET:.0f}x real time at 48 kHz / 256 | – | "
            f"{realtime(chain)} {verdict(chain['xRealtime'] >= CHAIN_TARGET)} |")
    if drive is not None:
        add(f"| Target: chain ≥ {CHAIN_DRIVE_TARGET:.0f}x real time, 4X, drive on, 48 kHz / 256 | – | "
            f"{realtime(drive)} {verdict(drive['xRealtime'] >= CHAIN_DRIVE_TARGET)} |")

    print("\n".join(rows))


if __name__ == "__main__":
    main()
