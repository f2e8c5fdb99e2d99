"""Measures the largest folder DIRLIST.EXE lists under DOSBox before the
heap runs out, for each listing format asked for: a coarse pass, then a
pass entry by entry around the limit, each in one DOSBox session.

    DIRLIST_EXE=build/dos/DIRLIST.EXE DOS_PROBE=build/dos/PROBE.EXE \\
        python3 tests/dos/capacity.py -l -C

The folders hold files named F0000000.DAT upwards, as a real folder of
8.3 names would; their names are what the heap keeps per entry.
"""

import os
import sys

import dosbox


def largest_listed(options, sizes):
    """For each option, the largest of sizes that listed without the
    out-of-memory message, and the smallest that failed."""
    session = dosbox.Session()
    try:
        root = session.folder("large")
        for size in sizes:
            folder = os.path.join(root, "N%d" % size)
            os.makedirs(folder)
            for i in range(size):
                open(os.path.join(folder, "F%07d.DAT" % i), "wb").close()
        session.mount("d", root)
        runs = {(option, size): session.run("DIRLIST %s D:\\N%d" % (option, size), errors=True)
                for option in options for size in sizes}
        session.execute()
        result = {}
        for option in options:
            listed = [size for size in sizes if runs[option, size].status == 0]
            failed = [size for size in sizes if runs[option, size].status != 0]
            for size in failed:
                if "out of memory" not in runs[option, size].error_text:
                    raise RuntimeError("%s on %d entries: %r" % (option, size, runs[option, size].error_text))
            result[option] = (max(listed, default=0), min(failed, default=None))
        return result
    finally:
        session.close()


def main(options):
    coarse = largest_listed(options, list(range(100, 4001, 100)))
    answers = {}
    for option in options:
        low, high = coarse[option]
        if high is None:
            answers[option] = "more than %d" % low
            continue
        fine = largest_listed([option], list(range(low, high)))
        answers[option] = str(fine[option][0])
    print("program file: %d bytes" % os.path.getsize(dosbox.DIRLIST_EXE))
    for option in options:
        print("largest folder listed with %s: %s entries" % (option, answers[option]))


if __name__ == "__main__":
    main(sys.argv[1:] or ["-l", "-C"])
