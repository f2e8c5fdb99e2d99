#!/usr/bin/env python3
"""Times the lister against the floor on the fixtures and prints the table.

Each run is started directly (posix_spawn) with its standard output a
file, and timed until wait4 reaps it. The floor and the lister's listings
of one fixture take turns, in a new order every round, so that whatever
else the machine is doing weighs on all of them alike; warm-up rounds
first. Peak memory comes from /usr/bin/time, a few runs of each, the median
kept: a spawned child's own peak counts the pages it shared with this
process before it started the program. The lister sees the fixtures as
drive D:.
"""
import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import time

FLAT = ["flat1k", "flat10k", "flat60k"]
# On the tree every listing is recursive: without -R only its top folder
# would be read.
FLAT_OPTIONS = ["-1", "-l", "-lR", "-s"]
TREE_OPTIONS = ["-1R", "-lR", "-sR"]
MEMORY_RUNS = 5

GOAL_RATIO = 1.5
GOAL_GROWTH = 7.5
GOAL_BYTES_PER_ENTRY = 200


def commands(fixture, root, dirlist, floor):
    """(label, argv) of the floor and of each listing of one fixture."""
    recursive = fixture == "tree"
    floor_argv = [floor] + (["-R"] if recursive else []) + [os.path.join(root, fixture)]
    listed = [("floor", floor_argv)]
    for option in TREE_OPTIONS if recursive else FLAT_OPTIONS:
        listed.append((f"dirlist {option}", [dirlist, option, f"D:/{fixture.upper()}"]))
    return listed


WARMUP_ROUNDS = 3


def run_once(command, output):
    """Seconds of wall time of one run."""
    descriptor = os.open(output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(command[0], command, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, descriptor, 1)])
        _, status, _ = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(descriptor)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)} failed")
    return elapsed


def median_times(listed, runs, work):
    """Median seconds of each command, by label."""
    output = os.path.join(work, "output.txt")
    order = random.Random(8)
    times = {label: [] for label, _ in listed}
    for round_number in range(WARMUP_ROUNDS + runs):
        turns = list(listed)
        order.shuffle(turns)
        for label, command in turns:
            elapsed = run_once(command, output)
            if round_number >= WARMUP_ROUNDS:
                times[label].append(elapsed)
    return {label: statistics.median(values) for label, values in times.items()}


def peak_memory(command, work):
    """Median peak resident memory of the command in KiB."""
    peaks = []
    for _ in range(MEMORY_RUNS):
        with open(os.path.join(work, "output.txt"), "w") as out:
            run = subprocess.run(["/usr/bin/time", "-f", "%M", *command], stdout=out,
                                 stderr=subprocess.PIPE, text=True, check=True)
        peaks.append(int(run.stderr.strip().splitlines()[-1]))
    return statistics.median(peaks)


def output_lines(command, work):
    path = os.path.join(work, "output.txt")
    with open(path, "w") as out:
        subprocess.run(command, stdout=out, check=True)
    with open(path, "rb") as source:
        return source.read().count(b"\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--dirlist", required=True)
    parser.add_argument("--floor", required=True)
    arguments = parser.parse_args()
    root = os.path.abspath(arguments.fixtures)
    dirlist = os.path.abspath(arguments.dirlist)
    floor = os.path.abspath(arguments.floor)
    os.environ["DIRLIST_DRIVE_D"] = root
    with open(os.path.join(root, "manifest.json")) as source:
        entries = json.load(source)

    rows = []
    medians = {}
    for fixture in FLAT + ["tree"]:
        listed = commands(fixture, root, dirlist, floor)
        times = median_times(listed, arguments.runs, arguments.work)
        for label, command in listed:
            medians[(fixture, label)] = times[label]
            rows.append({
                "fixture": fixture, "label": label, "median": times[label],
                "ratio": times[label] / times["floor"],
                "memory": peak_memory(command, arguments.work),
                "lines": output_lines(command, arguments.work),
            })
        print(f"  {fixture}: done", file=sys.stderr)
    baseline = peak_memory([dirlist, "-lR", "D:/EMPTY"], arguments.work)

    print()
    print("| fixture | entries | command | median ms | × floor | peak KiB | lines out |")
    print("|---|---:|---|---:|---:|---:|---:|")
    failures = []
    for row in rows:
        over = row["label"] != "floor" and row["ratio"] > GOAL_RATIO
        # A listing shorter than its entries has not listed them: its time
        # says nothing.
        if row["lines"] < entries[row["fixture"]]:
            failures.append(f"{row['fixture']} {row['label']}: only {row['lines']} lines of output")
        if over:
            failures.append(f"{row['fixture']} {row['label']}: {row['ratio']:.2f} × floor")
        print(f"| {row['fixture']} | {entries[row['fixture']]:,} | {row['label']} | {row['median'] * 1000:.1f} "
              f"| {row['ratio']:.2f}{' ✗' if over else ''} | {row['memory']:,.0f} | {row['lines']:,} |")

    print()
    print("| command | 60k / 10k |")
    print("|---|---:|")
    for label in ["floor"] + [f"dirlist {option}" for option in FLAT_OPTIONS]:
        growth = medians[("flat60k", label)] / medians[("flat10k", label)]
        over = label != "floor" and growth > GOAL_GROWTH
        if over:
            failures.append(f"{label}: grows {growth:.2f} from 10k to 60k")
        print(f"| {label} | {growth:.2f}{' ✗' if over else ''} |")

    tree_peak = next(row["memory"] for row in rows if row["fixture"] == "tree" and row["label"] == "dirlist -lR")
    per_entry = (tree_peak - baseline) * 1024 / entries["tree"]
    if per_entry > GOAL_BYTES_PER_ENTRY:
        failures.append(f"-lR on the tree: {per_entry:.0f} bytes per entry")
    print()
    print(f"peak memory of dirlist -lR on the tree: {tree_peak:,.0f} KiB, baseline (an empty folder) "
          f"{baseline:,.0f} KiB: {per_entry:.0f} bytes per entry above it")
    print()
    if failures:
        print("goals not met:")
        for failure in failures:
            print(f"  {failure}")
    else:
        print(f"goals met: every listing within {GOAL_RATIO} × floor, growth at most {GOAL_GROWTH}, "
              f"at most {GOAL_BYTES_PER_ENTRY} bytes per entry")


if __name__ == "__main__":
    main()
