#!/usr/bin/env python3
"""Prints the benchmark medians of bench/run.sh as one markdown table."""

import argparse
import json
import re
import sys
from pathlib import Path

STAGE_TARGET = 0.6          # the reverb stage's CPU time over zita-convolver's, at most, every block
BLOCK_P99_TARGET = 0.10     # 99th-percentile block time at block 64, share of the block's budget
CHAIN_TARGET = 50.0         # x real time, Default Preset, 48 kHz / 256, one core
CHAIN_DRIVE_TARGET = 20.0   # x real time with 4X oversampling and the drive at 100 %
MOVING_TARGET = 1.15        # CPU with every setting moving over CPU at rest
HEAP_AIM_MIB = 20.0         # heap one instance holds
SILENCE_TARGET = 0.03       # CPU on silence after the tail over CPU on noise, 48 kHz / 256
INSTANCES_TARGET = 1.1      # CPU per instance, eight processed in turn, over one alone
FURTHER_RESIDENT_TARGET_MIB = 2.0  # resident memory a further instance at a prepared rate adds
RESAMPLER_TARGET = 3.0      # the resampler before over now, a four-channel file from 96 to 48 kHz
GET_STATE_TARGET_MS = 20.0  # getStateInformation, wall time, any state
SET_STATE_TARGET_MS = 50.0  # setStateInformation until it returns, wall time, any state


def load(paths):
    """Median aggregate (or single run) of every benchmark, keyed by its name and arguments, and
    the context the runs reported (BenchMain adds the FFT backend and the multiply-add)."""
    medians, context = {}, {}
    for path in paths:
        # A run whose filter matched nothing leaves an empty file.
        text = Path(path).read_text() if Path(path).is_file() else ""
        if not text.strip():
            continue
        document = json.loads(text)
        context.update(document.get("context", {}))
        for entry in document.get("benchmarks", []):
            if entry.get("aggregate_name", "median") != "median" or entry.get("error_occurred"):
                continue
            name = entry["run_name"]
            parts = name.split("/")
            arguments = dict(part.split(":", 1) for part in parts[1:]
                             if re.fullmatch(r"\w+:-?\d+", part) and not part.startswith("iterations:"))
            medians[(parts[0], tuple(sorted(arguments.items())))] = entry
    return medians, context


def find(medians, benchmark, **arguments):
    key = (benchmark, tuple(sorted((name, str(value)) for name, value in arguments.items())))
    return medians.get(key)


def realtime(entry):
    return "–" if entry is None else f"{entry['xRealtime']:.1f}x"


def ratio(stage, zita):
    return None if stage is None or zita is None else stage["cpu_time"] / zita["cpu_time"]


def size_text(mebibytes):
    return f"{mebibytes:.1f} MiB" if mebibytes >= 1.0 else f"{mebibytes * 1024.0:.1f} KiB"


def verdict(ok):
    return "**met**" if ok else "**missed**"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("results", nargs="+")
    options = parser.parse_args()
    medians, context = load(options.results)
    if not medians:
        sys.exit("table.py: no benchmark results")

    rows = []
    add = rows.append
    add(f"| Marovine Verb benchmarks, FFT backend {context.get('fft', '?')} (medians) | 44.1 kHz | 48 kHz |")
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
        moving = find(medians, "BM_ChainMoving", rate=48000, block=block, moving=1)
        still = find(medians, "BM_ChainMoving", rate=48000, block=block, moving=0)
        r = ratio(moving, still)
        if r is not None:
            add(f"| Signal chain with every setting moving ÷ at rest, Default Preset, block {block} (target ≤ {MOVING_TARGET}) | – | "
                f"{r:.3f} ({realtime(moving)} vs {realtime(still)}) {verdict(r <= MOVING_TARGET)} |")

    noise = find(medians, "BM_Chain", rate=48000, block=256, os=0, drive=0)
    silences = {skip: find(medians, "BM_ChainSilence", rate=48000, block=256, skip=skip) for skip in (1, 0)}
    silence_ratio = ratio(silences[1], noise)
    for skip, how in ((1, "skipping the stages"), (0, "every stage computed")):
        r = ratio(silences[skip], noise)
        if r is not None:
            add(f"| Silence after the tail ÷ noise CPU, Default Preset, block 256, {how} | – | {r:.3f} "
                f"({realtime(silences[skip])} vs {realtime(noise)}) |")

    alone = find(medians, "BM_InstancesInTurn", instances=1)
    eight = find(medians, "BM_InstancesInTurn", instances=8)
    instances_ratio = None if alone is None or eight is None else eight["cpu_time"] / 8 / alone["cpu_time"]
    if instances_ratio is not None:
        add(f"| Eight instances in turn, CPU per instance ÷ one alone (Default Preset, 256) | – | {instances_ratio:.2f} "
            f"({eight['cpu_time'] / 8:.1f} vs {alone['cpu_time']:.1f} us per block) |")

    further = find(medians, "BM_FurtherInstance")
    if further is not None:
        add(f"| A further instance at a prepared rate, once it has played: resident / heap added, "
            f"construction until it sounds (wall) | – | {further['residentMiB']:.1f} MiB / {further['heapMiB']:.1f} MiB, "
            f"{further['untilSoundsMs']:.0f} ms |")

    ratios = {}
    for block in (64, 256, 1024):
        cells = []
        for rate in (44100, 48000):
            stage = find(medians, "BM_ReverbStage", rate=rate, block=block)
            zita = find(medians, "BM_Zita", rate=rate, block=block)
            r = ratio(stage, zita)
            ratios[(rate, block)] = r
            cells.append("–" if r is None else f"{r:.2f} ({realtime(stage)} vs {realtime(zita)})")
        add(f"| Reverb stage ÷ zita-convolver CPU, block {block} (stage x RT vs zita x RT) | {cells[0]} | {cells[1]} |")

    for benchmark, who in (("BM_BlockTimes", "reverb stage"), ("BM_EnteringBlockTimes", "reverb stage, Time jumping 0.1 <-> 0.9 every 0.5 s"),
                           ("BM_ZitaBlockTimes", "zita-convolver")):
        for block in (64, 256, 1024):
            entry = find(medians, benchmark, rate=48000, block=block)
            if entry is not None:
                add(f"| Audio-thread time per block, {who}, block {block}: mean / p99 / max "
                    f"(budget {entry['budgetUs']:.0f} us) | – | {entry['meanUs']:.0f} / {entry['p99Us']:.0f} / "
                    f"{entry['maxUs']:.0f} us (p99 {100 * entry['p99Us'] / entry['budgetUs']:.1f} % of budget) |")

    for rate in (48000, 96000):
        sweep = find(medians, "BM_BigHallsSweepBlockTimes", rate=rate)
        if sweep is not None:
            add(f"| Reverb stage per block at {rate // 1000} kHz, four users' 30 s 96 kHz true-stereo halls, Time sweeping "
                f"across them every 2 s, block 64: mean / p99 / max of each block's least time over 5 runs (budget "
                f"{sweep['budgetUs']:.0f} us) | – | {sweep['meanUs']:.0f} / {sweep['p99Us']:.0f} / {sweep['maxUs']:.0f} us, "
                f"max ≤ half the budget {verdict(sweep['maxUs'] <= sweep['budgetUs'] / 2)} |")
    halls = find(medians, "BM_BigHallsInstances")
    if halls is not None:
        add(f"| Heap of reverb stages playing those four halls, besides the decoded files: the first / each further / "
            f"eight | – | {halls['firstMiB']:.0f} / {halls['furtherMiB']:.1f} / {halls['eightMiB']:.0f} MiB |")

    equivalence = find(medians, "BM_Equivalence", rate=48000, block=256)
    if equivalence is not None:
        add(f"| Same output? zita vs stage: delay {equivalence['zitaDelay']:.0f} samples, largest difference "
            f"{equivalence['zitaDiff']:.1e} of peak | – | 48 kHz / 256 |")

    construct = find(medians, "BM_Construct")
    prepared = find(medians, "BM_ConstructAndPrepare")
    if construct is not None:
        add(f"| Construction alone (wall) | – | {construct['real_time']:.0f} ms |")
    if prepared is not None:
        add(f"| Construction until all four spaces sound (wall, prepareToPlay 48 kHz / 256) "
            f"| – | {prepared['real_time']:.0f} ms |")
    cells = []
    for rate in (44100, 48000, 96000):
        entry = find(medians, "BM_Prepare", rate=rate)
        cells.append("–" if entry is None else f"{entry['real_time']:.0f} ms")
    add(f"| prepareToPlay alone (wall, block 256) at 44.1 / 48 / 96 kHz | – | {' / '.join(cells)} |")

    user_space = find(medians, "BM_LoadUserSpace")
    if user_space is not None:
        add(f"| A user's 5 s stereo 24-bit 48 kHz file ({user_space['fileKiB']:.0f} KiB): choice until its convolver is ready "
            f"(wall), and the state with it (without: {user_space['plainStateKiB']:.1f} KiB) | – | "
            f"{user_space['real_time']:.0f} ms, {user_space['stateKiB']:.0f} KiB |")

    stereo_hall = find(medians, "BM_UserHall", channels=2, block=256)
    true_stereo_hall = find(medians, "BM_UserHall", channels=4, block=256)
    if stereo_hall is not None and true_stereo_hall is not None:
        add(f"| A user's 4 s true-stereo hall ÷ the same hall in stereo, reverb stage CPU (48 kHz / 256) | – | "
            f"{ratio(true_stereo_hall, stereo_hall):.2f} |")
    reshaped = find(medians, "BM_ShapeUserHall", setting=0)
    if reshaped is not None:
        names = {1: "start, length and fades", 2: "decay", 3: "reverse and level", 4: "size 137 %"}
        cells = []
        for setting, name in names.items():
            entry = find(medians, "BM_ShapeUserHall", setting=setting)
            if entry is not None:
                cells.append(f"{name} {entry['real_time']:.0f} ms ({entry['real_time'] / reshaped['real_time']:.2f}x)")
        add(f"| A user's 4 s stereo hall at 48 kHz reshaped: change until the audio thread takes it (wall), against "
            f"preparing and partitioning it anew ({reshaped['real_time']:.0f} ms) | – | {', '.join(cells)} |")
    shaped_state = find(medians, "BM_ShapedState")
    if shaped_state is not None:
        add(f"| State with all four spaces shaped, against unshaped | – | {shaped_state['shapedStateBytes']:.0f} B "
            f"against {shaped_state['plainStateBytes']:.0f} B |")

    plain_step = find(medians, "BM_HistoryStep", files=0)
    files_step = find(medians, "BM_HistoryStep", files=1)
    plain_undo = find(medians, "BM_HistoryUndoRedo", files=0)
    files_undo = find(medians, "BM_HistoryUndoRedo", files=1)
    if None not in (plain_step, files_step, plain_undo, files_undo):
        add(f"| Undo history on the message thread, a knob's step / an undo and its redo, the four spaces playing users' 10 s "
            f"stereo files (state {files_step['stateKiB']:.0f} KiB) ÷ built-in (state {plain_step['stateKiB']:.0f} KiB) | – | "
            f"{ratio(files_step, plain_step):.2f} ({files_step['cpu_time']:.0f} vs {plain_step['cpu_time']:.0f} us) / "
            f"{ratio(files_undo, plain_undo):.2f} ({files_undo['cpu_time']:.0f} vs {plain_undo['cpu_time']:.0f} us) |")
        add(f"| Heap each step keeps, with the users' files / built-in | – | {files_step['heapBytesPerStep'] / 1024.0:.1f} KiB / "
            f"{plain_step['heapBytesPerStep'] / 1024.0:.1f} KiB |")

    state_times = []
    for layout in range(4):
        taken = find(medians, "BM_GetState", layout=layout)
        given = find(medians, "BM_SetState", layout=layout)
        if taken is None or given is None:
            continue
        state_times.append((taken["real_time"], given["real_time"]))
        add(f"| State with {given.get('label', f'layout {layout}')}: size / getStateInformation / setStateInformation until it "
            f"returns / until the spaces are ready (wall) | – | {size_text(given['stateMiB'])} / {taken['real_time']:.2f} ms / "
            f"{given['real_time']:.2f} ms / {given['readyMs']:.0f} ms |")
    if state_times:
        longest_taken = max(taken for taken, _ in state_times)
        longest_given = max(given for _, given in state_times)
        add(f"| Target: getStateInformation ≤ {GET_STATE_TARGET_MS:.0f} ms, setStateInformation ≤ {SET_STATE_TARGET_MS:.0f} ms, "
            f"longest of the states above | – | {longest_taken:.1f} ms {verdict(longest_taken <= GET_STATE_TARGET_MS)} / "
            f"{longest_given:.1f} ms {verdict(longest_given <= SET_STATE_TARGET_MS)} |")

    resampler_speedups = {}
    for case in range(3):
        before = find(medians, "BM_Resample", case=case, shipped=0)
        now = find(medians, "BM_Resample", case=case, shipped=1)
        if before is None or now is None:
            continue
        key = (now["sourceRate"], now["targetRate"], now["channels"])
        resampler_speedups[key] = before["cpu_time"] / now["cpu_time"]
        kernels = now["polyphaseKernels"]
        how = f"polyphase, {kernels:.0f} kernel{'' if kernels == 1 else 's'}" if kernels > 0 else "every output weighed anew"
        add(f"| Resampler: a {now['seconds']:.0f} s {now['channels']:.0f}-channel file from {now['sourceRate'] / 1000:.5g} to "
            f"{now['targetRate'] / 1000:.5g} kHz ({how}), before ÷ now (CPU), largest difference from before | – | "
            f"{resampler_speedups[key]:.2f}x ({before['cpu_time']:.0f} vs {now['cpu_time']:.0f} ms), "
            f"{now['largestDifference']:.1e} of peak |")

    stage_ratios = [ratios.get((48000, block)) for block in (64, 256, 1024)]
    if all(r is not None for r in stage_ratios):
        add(f"| Target: reverb stage ≤ {STAGE_TARGET}x zita at 48 kHz, blocks 64 / 256 / 1024 | – | "
            f"{' / '.join(f'{r:.2f}' for r in stage_ratios)} {verdict(max(stage_ratios) <= STAGE_TARGET)} |")
    blocks = find(medians, "BM_BlockTimes", rate=48000, block=64)
    if blocks is not None:
        share = blocks["p99Us"] / blocks["budgetUs"]
        add(f"| Target: p99 block time ≤ {100 * BLOCK_P99_TARGET:.0f} % of the budget at 48 kHz / 64 | – | "
            f"{100 * share:.1f} %, max {blocks['maxUs']:.0f} us {verdict(share <= BLOCK_P99_TARGET)} |")
    chain = find(medians, "BM_Chain", rate=48000, block=256, os=0, drive=0)
    drive = find(medians, "BM_Chain", rate=48000, block=256, os=2, drive=100)
    if chain is not None:
        add(f"| Target: chain ≥ {CHAIN_TARGET:.0f}x real time at 48 kHz / 256 | – | "
            f"{realtime(chain)} {verdict(chain['xRealtime'] >= CHAIN_TARGET)} |")
    if drive is not None:
        add(f"| Target: chain ≥ {CHAIN_DRIVE_TARGET:.0f}x real time, 4X, drive 100 %, 48 kHz / 256 | – | "
            f"{realtime(drive)} {verdict(drive['xRealtime'] >= CHAIN_DRIVE_TARGET)} |")
    if silence_ratio is not None:
        add(f"| Target: silence after the tail ≤ {SILENCE_TARGET} of the CPU on noise | – | "
            f"{silence_ratio:.3f} {verdict(silence_ratio <= SILENCE_TARGET)} |")
    if instances_ratio is not None:
        add(f"| Target: eight instances in turn ≤ {INSTANCES_TARGET}x the CPU per instance of one | – | "
            f"{instances_ratio:.2f} {verdict(instances_ratio <= INSTANCES_TARGET)} |")
    if further is not None:
        add(f"| Target: a further instance adds ≤ {FURTHER_RESIDENT_TARGET_MIB:.0f} MiB resident | – | "
            f"{further['residentMiB']:.1f} MiB {verdict(further['residentMiB'] <= FURTHER_RESIDENT_TARGET_MIB)} |")
    resampler_speedup = resampler_speedups.get((96000, 48000, 4))
    if resampler_speedup is not None:
        add(f"| Target: the resampler ≥ {RESAMPLER_TARGET:.0f}x as fast as before, four channels from 96 to 48 kHz | – | "
            f"{resampler_speedup:.2f}x {verdict(resampler_speedup >= RESAMPLER_TARGET)} |")
    if prepared is not None:
        add(f"| Aim: heap one instance holds ≤ {HEAP_AIM_MIB:.0f} MiB | – | "
            f"{prepared['heapMiB']:.1f} MiB {verdict(prepared['heapMiB'] <= HEAP_AIM_MIB)} |")

    print("\n".join(rows))


if __name__ == "__main__":
    main()
