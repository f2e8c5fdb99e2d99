"""The DOS build's stack check on call graphs made here: the deepest use it
finds, the reserve it holds that against, and the call graphs it refuses."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "dos", "check_stack.py")
ALLOWANCE = 100
ABOVE_THE_STACK = 4


def node(title, frame):
    """A defined function: its title, and its frame, or its frame and the
    name its label shows (else the title's)."""
    frame, name = frame if isinstance(frame, tuple) else (frame, title.rsplit(":", 1)[-1])
    return 'node: { title: "%s" label: "void %s()\\nx.cpp:1:1\\n%d bytes (static)" }' % (title, name, frame)


def edge(source, target):
    return 'edge: { sourcename: "%s" targetname: "%s" label: "x.cpp:2:2" }' % (source, target)


class StackCheck(unittest.TestCase):
    def check(self, frames, calls, reserve, recursion=()):
        """The check's status and output on a graph of functions (title:
        frame) and calls (caller, callee); the program is kept or not."""
        with tempfile.TemporaryDirectory() as folder:
            graph = os.path.join(folder, "x.ci")
            with open(graph, "w") as file:
                file.write('graph: { title: "x.cpp"\n')
                for title, frame in frames.items():
                    file.write(node(title, frame) + "\n")
                for source, target in calls:
                    file.write(edge(source, target) + "\n")
                file.write("}\n")
            map_file = os.path.join(folder, "x.map")
            with open(map_file, "w") as file:
                file.write("                0x%08x                __stack_reserve = 0x%x\n" % (reserve, reserve))
            program = os.path.join(folder, "X.EXE")
            open(program, "wb").close()
            arguments = [sys.executable, CHECK, "--map", map_file, "--program", program,
                         "--allowance", str(ALLOWANCE)]
            for bound in recursion:
                arguments += ["--recursion", bound]
            done = subprocess.run(arguments + [graph], capture_output=True, text=True)
            return done.returncode, done.stdout + done.stderr, os.path.exists(program)

    def test_deepest_use_against_the_reserve(self):
        # StartProgram 20 > main 8 > deep 30 > memcpy 6: 64, and the
        # allowance and the top of the stack with it.
        frames = {"StartProgram": 20, "main": 8, "deep": 30, "shallow": 10, "memcpy": 6}
        calls = [("StartProgram", "main"), ("main", "deep"), ("main", "shallow"), ("deep", "memcpy")]
        needed = 64 + 6 + ALLOWANCE + ABOVE_THE_STACK
        status, output, kept = self.check(frames, calls, needed)
        self.assertEqual((status, kept), (0, True), output)
        self.assertIn("deepest use 64 bytes (StartProgram > main > deep > memcpy)", output)
        status, output, kept = self.check(frames, calls, needed - 1)
        self.assertEqual((status, kept), (1, False), output)
        self.assertIn("below the %d the program needs" % needed, output)

    def test_recursion_counts_its_bound(self):
        # A bound names the function without its namespace.
        frames = {"StartProgram": 4, "f.cpp:_ZN12_GLOBAL__N_14WalkEv": (12, "{anonymous}::Walk"), "leaf": 2}
        walk = "f.cpp:_ZN12_GLOBAL__N_14WalkEv"
        calls = [("StartProgram", walk), (walk, walk), (walk, "leaf")]
        status, output, _ = self.check(frames, calls, 4096, ["Walk=10"])
        self.assertEqual(status, 0, output)
        self.assertIn("deepest use 126 bytes (StartProgram > {anonymous}::Walk x10 > leaf)", output)

    def test_calls_through_pointers(self):
        # Through a pointer: the comparisons of two records. One that calls
        # through a pointer itself reaches, so, only one that does not.
        frames = {"StartProgram": 4, "sort": 10, "_Z7ByNamePKvS0_": 8, "_Z6ByKeyPKvS0_": 6,
                  "_Z7ByTimePKvS0_": 20}
        calls = [("StartProgram", "sort"), ("sort", "__indirect_call"),
                 ("_Z6ByKeyPKvS0_", "__indirect_call"), ("_Z7ByTimePKvS0_", "_Z7ByNamePKvS0_")]
        status, output, _ = self.check(frames, calls, 4096)
        self.assertEqual(status, 0, output)
        self.assertIn("deepest use 48 bytes (StartProgram > sort > _Z6ByKeyPKvS0_ > _Z7ByTimePKvS0_ > "
                      "_Z7ByNamePKvS0_)", output)

    def test_graphs_it_cannot_bound(self):
        cases = [
            ("a cycle of calls: a -> b -> a",
             {"StartProgram": 4, "a": 4, "b": 4}, [("StartProgram", "a"), ("a", "b"), ("b", "a")]),
            ("a calls itself without a bound",
             {"StartProgram": 4, "a": 4}, [("StartProgram", "a"), ("a", "a")]),
            ("a calls elsewhere, which no object defines",
             {"StartProgram": 4, "a": 4}, [("StartProgram", "a"), ("a", "elsewhere")]),
        ]
        for message, frames, calls in cases:
            with self.subTest(message):
                status, output, kept = self.check(frames, calls, 4096)
                self.assertEqual((status, kept), (1, True))
                self.assertIn(message, output)


if __name__ == "__main__":
    unittest.main()
