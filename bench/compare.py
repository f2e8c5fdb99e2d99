#!/usr/bin/env python3
"""Times the lister against the two floors on the fixtures, checks the goals
and prints the table (and, given --readme, writes it into the README's
performance block).

The floors are bench/floor: the names floor (readdir, one name a line) and
the status floor (the same and fstatat of each entry, "name size time" a
line). Every listing is held against both, each with its output going where
the listing's goes: a file, or a pipe that this process drains.

Every status listing is also run with the lister's threads off (the test
lister that works on one thread, --one-thread), and with --compare every
listing is also run with another build of the lister (say main's), so
that before and after are measured in the same rounds.

The commands of a group take turns, in a new order every round, so that
whatever else the machine is doing weighs on all of them alike: warm-up
rounds first, then as many timed rounds as fit the group's time budget
(between MIN_ROUNDS and --runs), a fast command taking several turns a
round. The two largest folders form one group, so
that the growth from one to the other is measured in the same rounds. Each
run is started directly (posix_spawn) and timed until wait4 reaps it, which
also gives the processor time it took (user and system, of all its
threads); the medians of both are kept. A run that fails (a listing that
ends with a fatal error) is reported as failed and not run again.

A 20,000-name case lists flat20k as the shell hands over its `*`
(sh -c 'dirlist -1 *', the shell's expansion counted), beside -1 of the
folder itself.

With --cold, -R and -lR of the tree and of /usr are also timed with the
kernel's caches dropped before every run (as root only: otherwise the
report says that they were not run), beside the floors, the threads off
and the compared build, in a few rounds of their own.

Peak memory comes from /usr/bin/time, a few runs of each command to a file,
the median kept: a child spawned from this process counts, as its own peak,
the pages it shared with this process before it started the program. The
baseline of a command is the same command in an empty folder.
"""
import argparse
import datetime
import json
import math
import os
import platform
import random
import statistics
import subprocess
import sys
import time

NAMES_FLOOR = "names floor"
STATUS_FLOOR = "status floor"

# Every listing to a file; the first two of each kind to a pipe as well.
# To a file or a pipe -x alone lists one name a line: its layout across
# the columns needs -C.
NAME_FORMATS = ["-1", "-C", "-Cx", "-R"]
STATUS_FORMATS = ["-l", "-s", "-t", "-lR"]
TREE_NAME_FORMATS = ["-R", "-CR"]
TREE_STATUS_FORMATS = ["-lR", "-sR", "-tR"]
PIPED = {"-1", "-l", "-R", "-lR"}

SHELL_FIXTURE = "flat20k"
SHELL_LABEL = "sh -c 'dirlist -1 *'"

# The cold trees: the benchmark's and the system's /usr, each listed from
# its folder (a fixture's name, or an absolute path); the rounds of each (a
# run of /usr reads some 200,000 entries from the device).
COLD_PLACES = ["tree", "/usr"]
COLD_ROUNDS = 3
DROP_CACHES = "/proc/sys/vm/drop_caches"

ARGUMENT_FIXTURE = "flat20k"
ARGUMENT_COUNT = 5000
ARGUMENT_SEED = 5000

WARMUP_ROUNDS = 3
WARMUP_BUDGET = 10.0  # seconds: past it, one warm-up round is enough
MIN_ROUNDS = 3
MOST_REPEATS = 5
MEMORY_RUNS = 3  # one for a command of more than a second: its peak varies little

GOAL_NAMES_RATIO = 3.5       # -1, -C, -x against the names floor, 100,000 files
GOAL_TREE_NAMES_RATIO = 1.8  # -R against the names floor, the tree
GOAL_STATUS_RATIO = 1.0      # -l, -lR, -s, -t against the status floor
GOAL_ARGUMENTS_RATIO = 1.5   # 5,000 names against -1 of their whole folder
GOAL_BYTES_PER_ENTRY = 200   # above the baseline, every listing of 100,000 files
GOAL_GROWTH = 11.5           # 1,000,000 files over 100,000
GOAL_THREADS_CPU_RATIO = 1.2  # processor time of a status listing against its threads off

# The goals of processor time: each listing's against its floor's, in the
# same rounds.
CPU_GOAL_NAMES = 2.3          # -1 at 100,000 and 1,000,000 files, against the names floor
CPU_GOAL_COLUMNS = 2.5        # -C, -x at 100,000 and 1,000,000 files
CPU_GOAL_TREE_NAMES = 2.0     # -R on the tree
CPU_GOAL_TREE_STATUS = 1.6    # -lR on the tree, against the status floor
CPU_GOAL_SHELL = 1.5          # the shell's 20,000 names against -1 of their folder
CPU_GOAL_GROWTH = 1.1         # -1's growth from 100,000 to 1,000,000 against the names floor's
COLD_GOAL_NAMES = 0.7         # cold -R, wall time against the names floor's
COLD_GOAL_STATUS = 0.5        # cold -lR, wall time against the status floor's
COLD_GOAL_THREADS_CPU = 1.2   # cold -R and -lR, processor time against the threads off
GOAL_FLAT_BYTES_PER_ENTRY = 163  # every listing of flat100k and flat1m

# The kinds of run besides the lister as built: its threads off, and the
# build it is compared with.
THREADS_OFF = "threads off"
COMPARED = "compared"


class Command:
    def __init__(self, fixture, label, argv, output, floor_kind=None, listing=True, variant=None):
        self.fixture = fixture
        self.label = label        # as the table shows it
        self.argv = argv
        self.output = output      # "file" or "pipe"
        self.floor_kind = floor_kind  # the floor a listing is held against, or the floor this is
        self.listing = listing    # the lister, not a floor
        self.variant = variant    # None for the lister as built, THREADS_OFF or COMPARED
        self.cwd = None
        self.errors = None        # where its standard error goes
        self.saved = None         # where its output to a file goes, kept for the check
        self.expected = None      # entries it lists, when not its fixture's all
        self.times = []
        self.cpu_times = []       # user and system seconds of each timed run
        self.failure = None
        self.memory = None
        self.baseline = None
        self.env = None           # its environment, when not this process's

    @property
    def key(self):
        return (self.fixture, self.label, self.output, self.variant)

    @property
    def shown(self):
        """The label with its variant, as the tables show it."""
        return self.label if self.variant is None else f"{self.label}, {self.variant}"

    def median(self):
        return statistics.median(self.times) if self.times else None

    def median_cpu(self):
        return statistics.median(self.cpu_times) if self.cpu_times else None


def floor_commands(fixture, floor, recursive):
    listed = []
    for output in ("file", "pipe"):
        for kind, flags in ((NAMES_FLOOR, ["-n"]), (STATUS_FLOOR, [])):
            argv = [floor] + flags + (["-R"] if recursive else []) + ["."]
            listed.append(Command(fixture, kind, argv, output, floor_kind=kind, listing=False))
    return listed


def fixture_commands(fixture, dirlist, floor, one_thread=None, compared=None):
    """The floors and every listing of one fixture; the lister lists its
    current folder, the fixture. Each status listing to a file also with
    the threads off, and each listing also with the compared build."""
    tree = fixture == "tree"
    listed = floor_commands(fixture, floor, tree)
    for formats, kind in ((TREE_NAME_FORMATS if tree else NAME_FORMATS, NAMES_FLOOR),
                          (TREE_STATUS_FORMATS if tree else STATUS_FORMATS, STATUS_FLOOR)):
        for option in formats:
            for output in ("file", "pipe") if option in PIPED else ("file",):
                label = f"dirlist {option}"
                listed.append(Command(fixture, label, [dirlist, option], output, floor_kind=kind))
                if one_thread and kind == STATUS_FLOOR and output == "file":
                    listed.append(Command(fixture, label, [one_thread, option], output, floor_kind=kind,
                                          variant=THREADS_OFF))
                if compared:
                    listed.append(Command(fixture, label, [compared, option], output, floor_kind=kind,
                                          variant=COMPARED))
    return listed


def argument_commands(root, dirlist, compared=None):
    """-1 of the whole folder, and of ARGUMENT_COUNT of its names given as
    arguments, as a shell hands them over: host names, in byte order; with
    the compared build too."""
    names = sorted(os.listdir(os.path.join(root, ARGUMENT_FIXTURE)))
    chosen = sorted(random.Random(ARGUMENT_SEED).sample(names, ARGUMENT_COUNT))
    listed = []
    for program, variant in ((dirlist, None), (compared, COMPARED)):
        if program is None:
            continue
        whole = Command("arguments", "dirlist -1", [program, "-1"], "file", variant=variant)
        given = Command("arguments", f"dirlist -1 NAME×{ARGUMENT_COUNT:,}", [program, "-1"] + chosen, "file",
                        variant=variant)
        given.expected = ARGUMENT_COUNT
        listed += [whole, given]
    return listed


def shell_commands(dirlist, compared=None):
    """-1 of SHELL_FIXTURE, and the same folder's names as the shell expands
    its `*` for the lister; with the compared build too."""
    listed = []
    for program, variant in ((dirlist, None), (compared, COMPARED)):
        if program is None:
            continue
        listed.append(Command("shell", "dirlist -1", [program, "-1"], "file", variant=variant))
        listed.append(Command("shell", SHELL_LABEL, ["/bin/sh", "-c", 'exec "$0" -1 *', program], "file",
                              variant=variant))
    return listed


def cold_commands(dirlist, floor, one_thread=None, compared=None):
    """-R and -lR of each cold place, the floors beside them, the threads
    off and the compared build."""
    listed = []
    for place in COLD_PLACES:
        place = cold_fixture(place)
        for kind, flags in ((NAMES_FLOOR, ["-n"]), (STATUS_FLOOR, [])):
            listed.append(Command(place, kind, [floor] + flags + ["-R", "."], "file", floor_kind=kind,
                                  listing=False))
        for option, kind in (("-R", NAMES_FLOOR), ("-lR", STATUS_FLOOR)):
            label = f"dirlist {option}"
            listed.append(Command(place, label, [dirlist, option], "file", floor_kind=kind))
            if one_thread:
                listed.append(Command(place, label, [one_thread, option], "file", floor_kind=kind,
                                      variant=THREADS_OFF))
            if compared:
                listed.append(Command(place, label, [compared, option], "file", floor_kind=kind,
                                      variant=COMPARED))
    return listed


def cold_fixture(place):
    """The name a cold place's commands go by, apart from the warm tree's."""
    return f"cold {place}"


def may_drop_caches():
    return os.geteuid() == 0 and os.access(DROP_CACHES, os.W_OK)


def drop_caches():
    os.sync()
    with open(DROP_CACHES, "w") as control:
        control.write("3\n")


def time_cold(commands, rounds):
    """Times the cold commands, taking turns in a new order every round,
    the caches dropped before every run."""
    order = random.Random(9)
    active = list(commands)
    for _ in range(rounds):
        turns = list(active)
        order.shuffle(turns)
        for command in turns:
            drop_caches()
            measured = run_once(command)
            if measured is None:
                active.remove(command)
                continue
            command.times.append(measured[0])
            command.cpu_times.append(measured[1])


def fixture_folder(fixture):
    """The fixture folder a group of commands lists."""
    return {"arguments": ARGUMENT_FIXTURE, "shell": SHELL_FIXTURE}.get(fixture, fixture)


def spawn(command, stdout):
    """Starts a command in its folder with its standard output the given
    descriptor and its standard error a file; the process id."""
    errors = os.open(command.errors, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        os.chdir(command.cwd)
        return os.posix_spawn(command.argv[0], command.argv, command.env or os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, stdout, 1),
                                            (os.POSIX_SPAWN_DUP2, errors, 2)])
    finally:
        os.close(errors)


def run_once(command):
    """Seconds of wall time and of processor time (user and system) of one
    run, its output written to a file or drained from a pipe; None, with
    command.failure set, when it fails."""
    if command.output == "file":
        descriptor = os.open(command.saved, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        try:
            start = time.perf_counter()
            pid = spawn(command, descriptor)
            _, status, usage = os.wait4(pid, 0)
            elapsed = time.perf_counter() - start
        finally:
            os.close(descriptor)
    else:
        reader, writer = os.pipe()
        try:
            start = time.perf_counter()
            pid = spawn(command, writer)
            os.close(writer)
            writer = None
            while os.read(reader, 1 << 20):
                pass
            _, status, usage = os.wait4(pid, 0)
            elapsed = time.perf_counter() - start
        finally:
            os.close(reader)
            if writer is not None:
                os.close(writer)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        with open(command.errors, errors="replace") as source:
            message = source.readline().strip()
        command.failure = f"status {code}" + (f": {message}" if message else "")
        return None
    return elapsed, usage.ru_utime + usage.ru_stime


def time_group(commands, runs, budget):
    """Times the commands of a group, taking turns. A command much faster
    than the group's slowest takes several turns a round (up to
    MOST_REPEATS), so that its median rests on as many runs as the time
    allows."""
    order = random.Random(8)
    active = list(commands)
    repeats = {command.key: 1 for command in commands}
    warm_times = {}

    def one_round(record):
        turns = [command for command in active for _ in range(repeats[command.key])]
        order.shuffle(turns)
        spent = 0.0
        for command in turns:
            if command not in active:
                continue
            measured = run_once(command)
            if measured is None:
                active.remove(command)
                continue
            elapsed, cpu = measured
            spent += elapsed
            if record:
                command.times.append(elapsed)
                command.cpu_times.append(cpu)
            else:
                warm_times[command.key] = elapsed
        return spent

    warm = 0.0
    rounds = 0
    while active and rounds < WARMUP_ROUNDS and (rounds == 0 or warm < WARMUP_BUDGET):
        warm += one_round(False)
        rounds += 1
    if not active:
        return
    slowest = max(warm_times[command.key] for command in active)
    for command in active:
        repeats[command.key] = max(1, min(MOST_REPEATS, int(slowest / max(warm_times[command.key], 1e-6))))
    per_round = sum(warm_times[command.key] * repeats[command.key] for command in active)
    timed = min(runs, max(MIN_ROUNDS, math.ceil(budget / per_round) if per_round > 0 else runs))
    for _ in range(timed):
        if not active:
            break
        one_round(True)


def peak_memory(argv, cwd, work, runs=MEMORY_RUNS):
    """Median peak resident memory of a command to a file, in KiB."""
    peaks = []
    for _ in range(runs):
        with open(os.path.join(work, "output.txt"), "w") as out:
            run = subprocess.run(["/usr/bin/time", "-f", "%M", *argv], stdout=out, stderr=subprocess.PIPE,
                                 text=True, cwd=cwd)
        if run.returncode != 0:
            return None
        peaks.append(int(run.stderr.strip().splitlines()[-1]))
    return statistics.median(peaks)


def listed_words(command):
    """How many words the output of the command's last run holds: every
    entry is one at the least, in every format."""
    with open(command.saved, "rb") as source:
        return len(source.read().split())


def milliseconds(seconds):
    return f"{seconds * 1000:,.1f}"


class Report:
    """The lines of the report, and the failures its tables point to by
    letter, each message once."""

    def __init__(self, commands, entries):
        self.commands = commands
        self.by_key = {command.key: command for command in commands}
        self.entries = entries
        self.lines = []
        self.failures = []

    def add(self, line=""):
        self.lines.append(line)

    def failed(self, command):
        """The text that stands for a failed command: "failed" and its letter."""
        if command.failure not in self.failures:
            self.failures.append(command.failure)
        return f"failed ({chr(ord('a') + self.failures.index(command.failure))})"

    def floor(self, fixture, output, kind):
        """The floor of that kind timed beside a fixture's listings to that output."""
        return self.by_key.get((fixture, kind, output, None))

    def ratio(self, command, kind):
        floor = self.floor(command.fixture, command.output, kind)
        if command.median() is None or floor is None or floor.median() is None:
            return None
        return command.median() / floor.median()

    def cpu_ratio(self, command, kind):
        floor = self.floor(command.fixture, command.output, kind)
        if command.median_cpu() is None or floor is None or floor.median_cpu() is None:
            return None
        return command.median_cpu() / floor.median_cpu()

    def text(self):
        return "\n".join(self.lines) + "\n"


def per_entry(command, entries):
    return (command.memory - command.baseline) * 1024 / entries


def fixture_tables(report):
    for fixture in ("flat20k", "flat100k", "flat1m", "tree"):
        listed = [command for command in report.commands if command.fixture == fixture]
        report.add(f"{fixture}, {report.entries[fixture]:,} entries:")
        report.add()
        report.add("| command | output | runs | median ms | CPU ms | × names floor | × status floor | peak KiB "
                   "| bytes / entry |")
        report.add("|---|---|---:|---:|---:|---:|---:|---:|---:|")
        for command in listed:
            cells = [f"`{command.shown}`", command.output]
            if command.failure is not None:
                cells += ["", report.failed(command), "", "", "", "", ""]
            else:
                cells += [str(len(command.times)), milliseconds(command.median()), milliseconds(command.median_cpu())]
                for kind in (NAMES_FLOOR, STATUS_FLOOR):
                    value = report.ratio(command, kind)
                    cells.append(f"{value:.2f}" if value is not None else "")
                if command.memory is not None and command.baseline is not None:
                    cells += [f"{command.memory:,.0f}", f"{per_entry(command, report.entries[fixture]):,.0f}"]
                else:
                    cells += ["", ""]
            report.add("| " + " | ".join(cells) + " |")
        report.add()


def growth_table(report):
    report.add("Growth from 100,000 to 1,000,000 files:")
    report.add()
    report.add("| command | output | 100,000 ms | 1,000,000 ms | growth |")
    report.add("|---|---|---:|---:|---:|")
    for command in report.commands:
        if command.fixture != "flat1m":
            continue
        small = report.by_key[("flat100k", command.label, command.output, command.variant)]
        cells = [f"`{command.shown}`", command.output]
        for one in (small, command):
            cells.append(report.failed(one) if one.failure is not None else milliseconds(one.median()))
        both = small.failure is None and command.failure is None
        cells.append(f"{command.median() / small.median():.2f}" if both else "")
        report.add("| " + " | ".join(cells) + " |")
    report.add()


def argument_pair(report, variant=None):
    """The two listings of the arguments' folder: whole, and by names."""
    return [command for command in report.commands if command.fixture == "arguments" and command.variant == variant]


def arguments_table(report):
    report.add(f"{ARGUMENT_COUNT:,} of the names of {ARGUMENT_FIXTURE} given as arguments, in its folder:")
    report.add()
    report.add("| command | runs | median ms | CPU ms | × `-1` of the whole folder |")
    report.add("|---|---:|---:|---:|---:|")
    for variant in (None, COMPARED):
        pair = argument_pair(report, variant)
        if not pair:
            continue
        whole = pair[0]
        for command in pair:
            if command.failure is not None:
                report.add(f"| `{command.shown}` | | {report.failed(command)} | | |")
                continue
            value = f"{command.median() / whole.median():.2f}" if whole.failure is None else ""
            report.add(f"| `{command.shown}` | {len(command.times)} | {milliseconds(command.median())} "
                       f"| {milliseconds(command.median_cpu())} | {value} |")
    report.add()


def shell_table(report):
    report.add(f"The {report.entries[SHELL_FIXTURE]:,} names of {SHELL_FIXTURE} as the shell expands `*`, "
               "in its folder:")
    report.add()
    report.add("| command | runs | median ms | CPU ms | × `-1` of the folder | CPU × `-1`'s |")
    report.add("|---|---:|---:|---:|---:|---:|")
    for variant in (None, COMPARED):
        pair = [command for command in report.commands if command.fixture == "shell" and command.variant == variant]
        if not pair:
            continue
        whole = pair[0]
        for command in pair:
            if command.failure is not None:
                report.add(f"| `{command.shown}` | | {report.failed(command)} | | | |")
                continue
            wall = cpu = ""
            if whole.failure is None:
                wall = f"{command.median() / whole.median():.2f}"
                cpu = f"{command.median_cpu() / whole.median_cpu():.2f}"
            report.add(f"| `{command.shown}` | {len(command.times)} | {milliseconds(command.median())} "
                       f"| {milliseconds(command.median_cpu())} | {wall} | {cpu} |")
    report.add()


def cold_table(report, cold):
    report.add("Cold trees, the caches dropped before every run:")
    report.add()
    if cold is not None:
        report.add(cold)
        report.add()
        return
    for place in COLD_PLACES:
        listed = [command for command in report.commands if command.fixture == cold_fixture(place)]
        report.add(f"{place}:")
        report.add()
        report.add("| command | runs | median ms | CPU ms | × its floor | CPU × its floor's |")
        report.add("|---|---:|---:|---:|---:|---:|")
        for command in listed:
            if command.failure is not None:
                report.add(f"| `{command.shown}` | | {report.failed(command)} | | | |")
                continue
            kind = command.floor_kind
            wall = report.ratio(command, kind) if command.listing else None
            cpu = report.cpu_ratio(command, kind) if command.listing else None
            report.add(f"| `{command.shown}` | {len(command.times)} | {milliseconds(command.median())} "
                       f"| {milliseconds(command.median_cpu())} | {'' if wall is None else f'{wall:.2f}'} "
                       f"| {'' if cpu is None else f'{cpu:.2f}'} |")
        report.add()


def cpu_goal_table(report, cold):
    """The goals of processor time, and of the cold trees' wall time."""
    rows = []

    def measured(goal, cases, shown="{:.2f}"):
        """cases: (name, value or the text of its failure, limit)."""
        texts = []
        met = True
        for name, value, limit in cases:
            if isinstance(value, str):
                met = False
                texts.append(f"{name} {value}")
            else:
                met = met and value <= limit
                texts.append(f"{name} {shown.format(value)}")
        rows.append((goal, texts, met and bool(cases)))

    def cpu_cases(fixture, options, kind, limit):
        cases = []
        for option in options:
            for output in ("file", "pipe"):
                command = report.by_key.get((fixture, f"dirlist {option}", output, None))
                if command is None:
                    continue
                value = None if command.failure is not None else report.cpu_ratio(command, kind)
                cases.append((f"{fixture} `{option}` {output}",
                              report.failed(command) if value is None else value, limit))
        return cases

    measured(f"`-1` at 1,000,000 files at most {CPU_GOAL_NAMES} × the names floor's CPU",
             cpu_cases("flat1m", ["-1"], NAMES_FLOOR, CPU_GOAL_NAMES))
    measured(f"`-1` at 100,000 files at most {CPU_GOAL_NAMES} × the names floor's CPU",
             cpu_cases("flat100k", ["-1"], NAMES_FLOOR, CPU_GOAL_NAMES))
    measured(f"`-C`, `-x` at 100,000 and 1,000,000 files at most {CPU_GOAL_COLUMNS} × the names floor's CPU",
             cpu_cases("flat100k", ["-C", "-Cx"], NAMES_FLOOR, CPU_GOAL_COLUMNS)
             + cpu_cases("flat1m", ["-C", "-Cx"], NAMES_FLOOR, CPU_GOAL_COLUMNS))
    measured(f"`-R` on the tree at most {CPU_GOAL_TREE_NAMES} × the names floor's CPU",
             cpu_cases("tree", ["-R"], NAMES_FLOOR, CPU_GOAL_TREE_NAMES))
    measured(f"`-lR` on the tree at most {CPU_GOAL_TREE_STATUS} × the status floor's CPU",
             cpu_cases("tree", ["-lR"], STATUS_FLOOR, CPU_GOAL_TREE_STATUS))

    whole = report.by_key.get(("shell", "dirlist -1", "file", None))
    given = report.by_key.get(("shell", SHELL_LABEL, "file", None))
    if whole is not None and given is not None:
        failed = whole if whole.failure is not None else given if given.failure is not None else None
        value = report.failed(failed) if failed is not None else given.median_cpu() / whole.median_cpu()
        measured(f"the shell's {report.entries[SHELL_FIXTURE]:,} names at most {CPU_GOAL_SHELL} × the CPU of "
                 "`-1` of their folder", [(f"`{SHELL_LABEL}`", value, CPU_GOAL_SHELL)])

    cases = []
    for output in ("file", "pipe"):
        large = report.by_key.get(("flat1m", "dirlist -1", output, None))
        small = report.by_key.get(("flat100k", "dirlist -1", output, None))
        floor_large = report.floor("flat1m", output, NAMES_FLOOR)
        floor_small = report.floor("flat100k", output, NAMES_FLOOR)
        if None in (large, small, floor_large, floor_small):
            continue
        failed = next((one for one in (large, small) if one.failure is not None), None)
        if failed is not None:
            cases.append((f"`-1` {output}", report.failed(failed), CPU_GOAL_GROWTH))
            continue
        growth = large.median_cpu() / small.median_cpu()
        floor_growth = floor_large.median_cpu() / floor_small.median_cpu()
        cases.append((f"`-1` {output} {growth:.2f} against the floor's {floor_growth:.2f}:",
                      growth / floor_growth, CPU_GOAL_GROWTH))
    measured(f"growth of `-1`'s CPU from 100,000 to 1,000,000 files at most {CPU_GOAL_GROWTH} × the names "
             "floor's", cases)

    cases = []
    for fixture in ("flat100k", "flat1m"):
        for command in report.commands:
            if (command.fixture != fixture or not command.listing or command.output != "file"
                    or command.variant is not None):
                continue
            name = f"{fixture} `{command.label[len('dirlist '):]}`"
            if command.failure is not None or command.memory is None or command.baseline is None:
                cases.append((name, report.failed(command) if command.failure is not None else "not measured",
                              GOAL_FLAT_BYTES_PER_ENTRY))
                continue
            cases.append((name, per_entry(command, report.entries[fixture]), GOAL_FLAT_BYTES_PER_ENTRY))
    measured(f"peak memory at most {GOAL_FLAT_BYTES_PER_ENTRY} bytes per entry above the baseline, every "
             "listing of flat100k and flat1m", cases, "{:,.0f}")

    cold_goals = [
        (f"cold `-R` at most {COLD_GOAL_NAMES} × the names floor's wall time", "-R", NAMES_FLOOR, COLD_GOAL_NAMES),
        (f"cold `-lR` at most {COLD_GOAL_STATUS} × the status floor's wall time", "-lR", STATUS_FLOOR,
         COLD_GOAL_STATUS),
    ]
    for goal, option, kind, limit in cold_goals:
        if cold is not None:
            rows.append((goal, ["not measured: " + cold], False))
            continue
        cases = []
        for place in COLD_PLACES:
            command = report.by_key.get((cold_fixture(place), f"dirlist {option}", "file", None))
            value = None if command.failure is not None else report.ratio(command, kind)
            cases.append((place, report.failed(command) if value is None else value, limit))
        measured(goal, cases)
    if cold is not None:
        rows.append((f"cold `-R` and `-lR` at most {COLD_GOAL_THREADS_CPU} × the CPU of the same listing with "
                     "the threads off", ["not measured: " + cold], False))
    else:
        cases = []
        for place in COLD_PLACES:
            for option in ("-R", "-lR"):
                command = report.by_key.get((cold_fixture(place), f"dirlist {option}", "file", None))
                off = report.by_key.get((cold_fixture(place), f"dirlist {option}", "file", THREADS_OFF))
                if off is None:
                    continue
                failed = command if command.failure is not None else off if off.failure is not None else None
                value = report.failed(failed) if failed is not None else command.median_cpu() / off.median_cpu()
                cases.append((f"{place} `{option}`", value, COLD_GOAL_THREADS_CPU))
        measured(f"cold `-R` and `-lR` at most {COLD_GOAL_THREADS_CPU} × the CPU of the same listing with the "
                 "threads off", cases)

    report.add("The goals of processor time (each listing's CPU, user + system, against its floor's in the same "
               "rounds) and of the cold trees:")
    report.add()
    report.add("| goal | measured | met |")
    report.add("|---|---|---|")
    for goal, texts, met in rows:
        report.add(f"| {goal} | {', '.join(texts)} | {'yes' if met else '**no**'} |")
    report.add()
    return all(met for _, _, met in rows)


def goal_table(report):
    """One line a goal: each case measured, and whether all of them meet it."""
    rows = []

    def listings(fixture, options):
        for option in options:
            for output in ("file", "pipe"):
                command = report.by_key.get((fixture, f"dirlist {option}", output, None))
                if command is not None:
                    yield f"`{option}` {output}", command

    def against_floor(goal, fixture, options, kind, limit):
        cases = []
        met = True
        for name, command in listings(fixture, options):
            value = None if command.failure is not None else report.ratio(command, kind)
            met = met and value is not None and value <= limit
            cases.append(f"{name} {report.failed(command) if value is None else f'{value:.2f}'}")
        rows.append((goal, cases, met))

    against_floor(f"`-1`, `-C`, `-x` at most {GOAL_NAMES_RATIO} × the names floor on flat100k", "flat100k",
                  ["-1", "-C", "-Cx"], NAMES_FLOOR, GOAL_NAMES_RATIO)
    against_floor(f"`-R` at most {GOAL_TREE_NAMES_RATIO} × the names floor on the tree", "tree", ["-R"],
                  NAMES_FLOOR, GOAL_TREE_NAMES_RATIO)
    for fixture in ("flat20k", "flat100k", "flat1m"):
        against_floor(f"`-l`, `-lR`, `-s`, `-t` at most {GOAL_STATUS_RATIO} × the status floor on {fixture}",
                      fixture, ["-l", "-lR", "-s", "-t"], STATUS_FLOOR, GOAL_STATUS_RATIO)
    against_floor(f"`-lR`, `-sR`, `-tR` at most {GOAL_STATUS_RATIO} × the status floor on the tree", "tree",
                  ["-lR", "-sR", "-tR"], STATUS_FLOOR, GOAL_STATUS_RATIO)

    whole, given = argument_pair(report)
    if whole.failure is None and given.failure is None:
        value = given.median() / whole.median()
        rows.append((f"{ARGUMENT_COUNT:,} names as arguments at most {GOAL_ARGUMENTS_RATIO} × `-1` of their folder",
                     [f"{value:.2f}"], value <= GOAL_ARGUMENTS_RATIO))
    else:
        rows.append((f"{ARGUMENT_COUNT:,} names as arguments at most {GOAL_ARGUMENTS_RATIO} × `-1` of their folder",
                     [report.failed(whole if whole.failure is not None else given)], False))

    cases = []
    met = True
    threads_off = [command for command in report.commands
                   if command.variant == THREADS_OFF and not command.fixture.startswith(cold_fixture(""))]
    for off in threads_off:
        command = report.by_key[(off.fixture, off.label, off.output, None)]
        name = f"{off.fixture} `{off.label[len('dirlist '):]}`"
        if command.failure is not None or off.failure is not None:
            met = False
            cases.append(f"{name} {report.failed(command if command.failure is not None else off)}")
            continue
        value = command.median_cpu() / off.median_cpu()
        met = met and value <= GOAL_THREADS_CPU_RATIO
        cases.append(f"{name} {value:.2f}")
    if threads_off:
        rows.append((f"every status listing at most {GOAL_THREADS_CPU_RATIO} × the processor time (user + system) "
                     "of the same listing with the threads off", cases, met))

    cases = []
    met = True
    for command in report.commands:
        if (command.fixture != "flat100k" or not command.listing or command.output != "file"
                or command.variant is not None):
            continue
        name = f"`{command.label[len('dirlist '):]}`"
        if command.failure is not None or command.memory is None or command.baseline is None:
            met = False
            cases.append(f"{name} {report.failed(command) if command.failure is not None else 'not measured'}")
            continue
        value = per_entry(command, report.entries["flat100k"])
        met = met and value <= GOAL_BYTES_PER_ENTRY
        cases.append(f"{name} {value:,.0f}")
    rows.append((f"at most {GOAL_BYTES_PER_ENTRY} bytes per entry above the baseline, every listing of flat100k",
                 cases, met))

    cases = []
    met = True
    for command in report.commands:
        if command.fixture != "flat1m" or not command.listing or command.variant is not None:
            continue
        small = report.by_key[("flat100k", command.label, command.output, None)]
        name = f"`{command.label[len('dirlist '):]}` {command.output}"
        if command.failure is not None or small.failure is not None:
            met = False
            cases.append(f"{name} {report.failed(small if small.failure is not None else command)}")
            continue
        value = command.median() / small.median()
        met = met and value <= GOAL_GROWTH
        cases.append(f"{name} {value:.2f}")
    rows.append((f"growth from 100,000 to 1,000,000 files at most {GOAL_GROWTH}", cases, met))

    report.add("The goals:")
    report.add()
    report.add("| goal | measured | met |")
    report.add("|---|---|---|")
    for goal, cases, met in rows:
        report.add(f"| {goal} | {', '.join(cases)} | {'yes' if met else '**no**'} |")
    report.add()
    return all(met for _, _, met in rows)


def failure_notes(report):
    for index, failure in enumerate(report.failures):
        report.add(f"({chr(ord('a') + index)}) {failure}")
    if report.failures:
        report.add()


def micro_table(report, micro, work):
    """The microbenchmarks' times, per item where they count items."""
    path = os.path.join(work, "micro.json")
    subprocess.run([micro, "--benchmark_min_time=0.2", f"--benchmark_out={path}", "--benchmark_out_format=json"],
                   stdout=subprocess.DEVNULL, check=True)
    with open(path) as source:
        results = json.load(source)["benchmarks"]
    report.add("The microbenchmarks (`build-bench/bench/micro`):")
    report.add()
    report.add("| benchmark | time | per item |")
    report.add("|---|---:|---:|")
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    for result in results:
        if result.get("run_type") != "iteration":
            continue
        ms = result["real_time"] * scale[result["time_unit"]]
        rate = result.get("items_per_second")
        item = f"{1e9 / rate:,.0f} ns" if rate else ""
        report.add(f"| `{result['name']}` | {ms:,.3f} ms | {item} |")
    report.add()


def machine_line(root):
    compiler = subprocess.run(["g++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    file_system = subprocess.run(["df", "--output=fstype", root], capture_output=True,
                                 text=True).stdout.split()[-1]
    return (f"One run of `bench/run` on {datetime.date.today().isoformat()}: {os.cpu_count()} cores, "
            f"Linux {platform.release()}, fixtures on {file_system} in the page cache, {compiler}.")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=20, help="most timed rounds of a group")
    parser.add_argument("--budget", type=float, default=240.0, help="seconds of timed rounds a group aims at")
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--dirlist", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--one-thread", help="the lister that works on one thread: status listings run with it too")
    parser.add_argument("--compare", help="another build of the lister, timed beside every listing")
    parser.add_argument("--micro", help="the microbenchmarks, run after the table")
    parser.add_argument("--readme", help="the README whose performance block the report replaces")
    parser.add_argument("--cold", action="store_true", help="time -R and -lR of cold trees too (as root)")
    arguments = parser.parse_args()
    root = os.path.abspath(arguments.fixtures)
    work = os.path.abspath(arguments.work)
    # Every path absolute: the runs are started from the folders they list.
    dirlist = os.path.abspath(arguments.dirlist)
    floor = os.path.abspath(arguments.floor)
    micro = os.path.abspath(arguments.micro) if arguments.micro else None
    one_thread = os.path.abspath(arguments.one_thread) if arguments.one_thread else None
    compared = os.path.abspath(arguments.compare) if arguments.compare else None
    readme = os.path.abspath(arguments.readme) if arguments.readme else None
    # The fixtures are drive C:, the current folder the one listed; every
    # other setting of the lister's left at its default.
    for variable in [name for name in os.environ if name.startswith("DIRLIST_")]:
        del os.environ[variable]
    os.environ["DIRLIST_DRIVE_C"] = root
    with open(os.path.join(root, "manifest.json")) as source:
        entries = json.load(source)["entries"]

    groups = [
        ("flat20k", fixture_commands("flat20k", dirlist, floor, one_thread, compared)),
        ("arguments", argument_commands(root, dirlist, compared)),
        ("shell", shell_commands(dirlist, compared)),
        ("flat100k and flat1m", fixture_commands("flat100k", dirlist, floor, one_thread, compared)
         + fixture_commands("flat1m", dirlist, floor, one_thread, compared)),
        ("tree", fixture_commands("tree", dirlist, floor, one_thread, compared)),
    ]
    commands = []
    outputs = os.path.join(work, "outputs")
    os.makedirs(outputs, exist_ok=True)
    for name, group in groups:
        for command in group:
            command.cwd = os.path.join(root, fixture_folder(command.fixture))
            command.errors = os.path.join(work, "errors.txt")
            command.saved = os.path.join(outputs, f"{len(commands)}.txt")
            commands.append(command)
        started = time.perf_counter()
        time_group(group, arguments.runs, arguments.budget)
        print(f"  {name}: timed in {time.perf_counter() - started:.0f} s", file=sys.stderr)

    # A listing that is shorter than its entries has not listed them: its
    # time says nothing.
    for command in commands:
        if command.failure is not None or command.output != "file":
            continue
        expected = command.expected if command.expected is not None else entries[fixture_folder(command.fixture)]
        words = listed_words(command)
        if words < expected:
            command.failure = f"only {words:,} words of output"
    started = time.perf_counter()
    empty = os.path.join(root, "empty")
    for command in commands:
        if (command.failure is not None or command.output != "file" or command.fixture in ("arguments", "shell")
                or command.variant == THREADS_OFF):
            continue
        runs = 1 if command.median() > 1.0 else MEMORY_RUNS
        command.memory = peak_memory(command.argv, command.cwd, work, runs)
        command.baseline = peak_memory(command.argv, empty, work)
    print(f"  memory: measured in {time.perf_counter() - started:.0f} s", file=sys.stderr)

    # The cold trees last, as they empty the caches the others were timed
    # in. /usr is listed as the host's own folder: drive C: is the host's
    # root when no setting maps it.
    cold = None
    if not arguments.cold:
        cold = "run without --cold"
    elif not may_drop_caches():
        cold = f"the caches can be dropped only by root ({DROP_CACHES})"
    else:
        group = cold_commands(dirlist, floor, one_thread, compared)
        plain = {name: value for name, value in os.environ.items() if name != "DIRLIST_DRIVE_C"}
        for command in group:
            place = command.fixture[len(cold_fixture("")):]
            if place.startswith("/"):
                command.cwd = place
                command.env = plain
            else:
                command.cwd = os.path.join(root, place)
            command.errors = os.path.join(work, "errors.txt")
            command.saved = os.path.join(outputs, f"{len(commands)}.txt")
            commands.append(command)
        started = time.perf_counter()
        time_cold(group, COLD_ROUNDS)
        print(f"  cold trees: timed in {time.perf_counter() - started:.0f} s", file=sys.stderr)
    if cold is not None:
        print(f"  cold trees: not timed: {cold}", file=sys.stderr)

    report = Report(commands, entries)
    report.add(machine_line(root))
    report.add()
    fixture_tables(report)
    growth_table(report)
    arguments_table(report)
    shell_table(report)
    cold_table(report, cold)
    met = goal_table(report)
    met = cpu_goal_table(report, cold) and met
    failure_notes(report)
    if micro:
        micro_table(report, micro, work)

    text = report.text()
    print()
    print(text)
    if readme:
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
        import readme_section
        readme_section.replace(readme, "performance", text)
        print(f"written into {readme}", file=sys.stderr)
    print("every goal met" if met else "goals not met: see the table", file=sys.stderr)


if __name__ == "__main__":
    main()
