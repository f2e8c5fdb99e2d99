"""The DOS program's stack check, run by the build after each link: the
deepest the stack can go, from the compiler's figure of each function's
frame and the calls between functions (g++ -fcallgraph-info=su, the
figures of -fstack-usage), against the reserve the linker script keeps
for it below the top of the data segment.

    check_stack.py --map PROGRAM.map --program PROGRAM --allowance BYTES
                   [--recursion NAME=DEPTH ...] OBJECT.ci ...

The deepest use is that of the start-up's call of the program, each
chain of calls followed to its end. A function named in --recursion calls
itself at most DEPTH deep; any other cycle of calls is an error, and so is
a call to a function the graph does not define. A call through a pointer
reaches a comparison of two records or a static constructor, the only
functions the program calls that way; inside a comparison so called, one
that makes no such call itself. To the deepest use come the
allowance (what interrupts push on the program's stack) and the frame of
the deepest string function, which the compiler may call where the source
copies a record. When the sum passes the reserve, the check removes the
program and fails.
"""

import argparse
import os
import re
import sys

START = "StartProgram"
INDIRECT = "__indirect_call"
# Comparisons of two records, int (const void*, const void*), and static
# constructors: what the sort and the start-up call through pointers.
INDIRECT_TARGETS = re.compile(r"(PKvS0_$|^_GLOBAL__sub_I_)")
STRING_FUNCTIONS = ("memcpy", "memmove", "memset", "strlen", "strcmp", "strcpy")
RESERVE_SYMBOL = "__stack_reserve"
# The start-up's stack pointer, 0xFFFC, lies this far below the top of
# the segment, where the reserve ends.
ABOVE_THE_STACK = 4

NODE = re.compile(r'^node: \{ title: "([^"]*)" label: "([^"\\]*)\\n[^"]*?(\d+) bytes \(')
EDGE = re.compile(r'^edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)"')


def read_graphs(paths):
    """Each defined function's frame and name (its title is mangled, with
    the file in front for a static one), and the calls of each function."""
    frames, names, calls = {}, {}, {}
    for path in paths:
        with open(path) as file:
            for line in file:
                node = NODE.match(line)
                if node:
                    title, signature, frame = node.groups()
                    frames[title] = int(frame)
                    # The compiler writes some signatures as no more than ")".
                    if "(" in signature:
                        names[title] = signature.split("(")[0].split(" ")[-1]
                    else:
                        names[title] = title.rsplit(":", 1)[-1]
                    continue
                edge = EDGE.match(line)
                if edge:
                    calls.setdefault(edge.group(1), set()).add(edge.group(2))
    return frames, names, calls


def read_reserve(map_path):
    with open(map_path) as file:
        for line in file:
            match = re.match(r"^\s+0x([0-9a-f]+)\s+%s = " % RESERVE_SYMBOL, line)
            if match:
                return int(match.group(1), 16)
    raise SystemExit("%s: no %s" % (map_path, RESERVE_SYMBOL))


def deepest_use(frames, names, calls, recursion):
    """The deepest stack use from START, in bytes, with the chain of calls
    that reaches it."""
    targets = sorted(title for title in frames if INDIRECT_TARGETS.search(title.rsplit(":", 1)[-1]))
    # A bound names a function without its namespace or class.
    bounds = {title: recursion[names[title].split("::")[-1]] for title in frames
              if names[title].split("::")[-1] in recursion}
    start = [title for title in frames if names[title] == START]

    def calls_through_pointer(title, seen):
        seen.add(title)
        return any(callee == INDIRECT or (callee in frames and callee not in seen
                                          and calls_through_pointer(callee, seen))
                   for callee in calls.get(title, ()))

    # The comparisons that call none through a pointer: all that a
    # comparison called through a pointer calls through one in its turn
    # (the sort's keys break their ties by the entries' comparisons).
    plain_targets = [title for title in targets if not calls_through_pointer(title, set())]
    known = {}
    walking = []

    def deepest(title, nested):
        if (title, nested) in known:
            return known[title, nested]
        if title in walking:
            raise SystemExit("stack check: a cycle of calls: %s"
                             % " -> ".join(names[t] for t in walking[walking.index(title):] + [title]))
        if title not in frames:
            raise SystemExit("stack check: %s calls %s, which no object defines" % (names[walking[-1]], title))
        walking.append(title)
        callees = calls.get(title, set())
        if title in callees and title not in bounds:
            raise SystemExit("stack check: %s calls itself without a bound" % names[title])
        below, chain = 0, []
        for callee in sorted(callees - {title}):
            if callee == INDIRECT:
                reached = [(target, True) for target in (plain_targets if nested else targets)]
            else:
                reached = [(callee, nested)]
            for target, inside in reached:
                use, path = deepest(target, inside)
                if use > below:
                    below, chain = use, path
        walking.pop()
        depth = bounds.get(title, 1)
        step = "%s x%d" % (names[title], depth) if depth > 1 else names[title]
        known[title, nested] = (frames[title] * depth + below, [step] + chain)
        return known[title, nested]

    if not start:
        raise SystemExit("stack check: no object defines %s" % START)
    return deepest(start[0], False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--map", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--allowance", type=int, required=True)
    parser.add_argument("--recursion", action="append", default=[])
    parser.add_argument("graphs", nargs="+")
    arguments = parser.parse_args()

    frames, names, calls = read_graphs(arguments.graphs)
    recursion = {}
    for bound in arguments.recursion:
        name, depth = bound.split("=")
        recursion[name] = int(depth)
    use, chain = deepest_use(frames, names, calls, recursion)
    copying = max(frames.get(title, 0) for title in STRING_FUNCTIONS)
    needed = use + copying + arguments.allowance + ABOVE_THE_STACK
    reserve = read_reserve(arguments.map)
    print("stack: deepest use %d bytes (%s), %d with interrupts, copies and the top, reserve %d"
          % (use, " > ".join(chain), needed, reserve))
    if needed > reserve:
        os.remove(arguments.program)
        sys.exit("stack check: the reserve of %d bytes is below the %d the program needs" % (reserve, needed))


if __name__ == "__main__":
    main()
