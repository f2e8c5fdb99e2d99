"""Runs DOS programs under DOSBox, many runs to one DOSBox session.

A Session gathers drives (host folders and disk images) and runs (each a
command line, a current directory and environment settings), writes the
runs as one batch file on drive P: (which holds the programs and their
output, leaving C: and the other letters to the fixtures), starts DOSBox
headless once, and then gives each run's standard output, its exit
status and, when asked for, its standard error. A drive DOSBox would not
mount fails the session with DOSBox's own words. DOSBox itself always exits
with 0, so each status is recorded by a batch file that climbs through
IF ERRORLEVEL n. That is the status of the last program that ran: where
the shell finds no program ("Illegal command") it stays as it was, so a
run of a program that is not on P: is refused before DOSBox starts.
Standard error, which the DOS shell cannot redirect, is caught by
PROBE.EXE's "run", which starts the program with handle 2 on a file.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

DIRLIST_EXE = os.environ.get("DIRLIST_EXE", "")


def require_dirlist_exe():
    """Skips the tests at hand when DIRLIST_EXE names no program."""
    if not (DIRLIST_EXE and os.path.exists(DIRLIST_EXE)):
        raise unittest.SkipTest("DIRLIST_EXE does not name DIRLIST.EXE")


def host_program():
    """The host program that DIRLIST names, to list beside DIRLIST.EXE;
    skips the tests at hand when it names none."""
    host = os.environ.get("DIRLIST", "")
    if not (host and os.path.exists(host)):
        raise unittest.SkipTest("DIRLIST does not name the host program")
    return host

# The version text, from the one file that sets it for every build.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "VERSION")) as _file:
    VERSION = _file.readline().strip()
PROBE_EXE = os.environ.get("DOS_PROBE", "")

# Start-up of DOSBox takes well under a second, a test module's session a
# few; a program that hangs DOS (as a wild write can) hangs the session.
SESSION_TIMEOUT = int(os.environ.get("DOS_SESSION_TIMEOUT", "120"))

# The counts a second of the timer that PROBE.EXE's "time" reads.
TIMER_RATE = 1193182

# Image sizes in bytes that DOSBox mounts as floppies: 160 KB to 2.88 MB.
FLOPPY_SIZES = {kb * 1024 for kb in (160, 180, 320, 360, 720, 1200, 1440, 2880)}


def crlf(lines):
    return "".join(line + "\r\n" for line in lines)


class Run:
    def __init__(self, number, command):
        self.number = number
        self.command = command
        self.output = b""
        self.status = None
        self.errors = None
        self.counted = None
        self.calls = None
        self.timed = False
        self.seconds = None
        self.shell = False

    @property
    def text(self):
        """Standard output as text, CR LF read as LF."""
        return self.output.decode("latin-1").replace("\r\n", "\n")

    @property
    def lines(self):
        return self.text.splitlines()

    @property
    def error_text(self):
        return (self.errors or b"").decode("latin-1").replace("\r\n", "\n")


class Session:
    def __init__(self, cycles="max"):
        """cycles is DOSBox's speed: "max", or "fixed N" for N instructions
        a millisecond, so that time follows what a program does."""
        self.cycles = cycles
        self.root = tempfile.mkdtemp(prefix="dirlist-dos-")
        self.drive_p = os.path.join(self.root, "p")
        os.makedirs(os.path.join(self.drive_p, "OUT"))
        for program in (DIRLIST_EXE, PROBE_EXE):
            if program:
                shutil.copy(program, os.path.join(self.drive_p, os.path.basename(program).upper()))
        self._write("RC.BAT", crlf(
            ["@ECHO OFF", "SET RC=0"]
            + ["IF ERRORLEVEL %d SET RC=%d" % (n, n) for n in range(1, 256)]
            + ["ECHO %RC%>%1"]))
        self.mounts = []
        self.folders = {}
        self.lines = ["@ECHO OFF"]
        self.runs = []

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def _write(self, name, text):
        with open(os.path.join(self.drive_p, name), "w", newline="") as f:
            f.write(text)

    def folder(self, name):
        """A new host folder for fixtures, outside drive P."""
        path = os.path.join(self.root, name)
        os.makedirs(path)
        return path

    def put(self, name, text):
        """A file on drive P, CR LF line ends: P:\\ETC\\TERMCAP and such."""
        path = os.path.join(self.drive_p, *name.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="") as f:
            f.write(crlf(text.split("\n")))

    def mount(self, letter, path, label=None):
        """A host folder as a drive."""
        option = " -label %s" % label if label else ""
        self.mounts.append((letter, 'mount %s "%s"%s' % (letter, path, option)))
        self.folders[letter.upper()] = path

    def image(self, letter, path):
        """A disk image as a drive: a floppy when it has one of the sizes
        of a floppy, else a hard disk, which DOSBox mounts when its size
        is whole cylinders of 16 heads and 63 sectors a track."""
        kind = "floppy" if os.path.getsize(path) in FLOPPY_SIZES else "hdd"
        self.mounts.append((letter, 'imgmount %s "%s" -t %s' % (letter, path, kind)))

    def cd_image(self, letter, path):
        """A CD image as a drive: an .iso of 2,048-byte sectors, a raw .bin,
        or a .cue sheet naming a .bin. A session mounts at most seven."""
        self.mounts.append((letter, 'imgmount %s "%s" -t iso' % (letter, path)))

    def run(self, command, directory="P:\\", env=None, errors=False, output=None, count=None, time=False):
        """Queues "PROGRAM arguments" (PROGRAM one of the .EXEs on P:)
        run in directory with the environment settings, its standard
        output to a file (or to the device named by output); returns its
        Run, filled in by execute. count names an INT 21h function, such
        as "36", whose calls the run counts into Run.calls; time has the
        run timed into Run.seconds (standard error is then caught too,
        for either)."""
        program, _, arguments = command.partition(" ")
        program = self._program(program)
        if count or time or errors:
            self._program("PROBE")
        run = Run(len(self.runs), command)
        self.runs.append(run)
        out = output or "P:\\OUT\\%d.OUT" % run.number
        env = env or {}
        for name, value in env.items():
            self.lines.append("SET %s=%s" % (name, value))
        self.lines.append(directory[:2])
        self.lines.append("CD %s" % directory)
        batch_arguments = arguments.replace("%", "%%")
        if count:
            run.errors = b""
            run.counted = count
            self.lines.append("P:\\PROBE.EXE count %s P:\\OUT\\%d.ERR %s %s > %s"
                              % (count, run.number, program, batch_arguments, out))
        elif time:
            run.errors = b""
            run.timed = True
            self.lines.append("P:\\PROBE.EXE time P:\\OUT\\%d.ERR %s %s > %s"
                              % (run.number, program, batch_arguments, out))
        elif errors:
            run.errors = b""
            self.lines.append("P:\\PROBE.EXE run P:\\OUT\\%d.ERR %s %s > %s"
                              % (run.number, program, batch_arguments, out))
        else:
            self.lines.append("%s %s > %s" % (program, batch_arguments, out))
        self.lines.append("CALL P:\\RC.BAT P:\\OUT\\%d.RC" % run.number)
        self.lines.append("P:")
        self.lines.append("CD \\")
        for name in env:
            self.lines.append("SET %s=" % name)
        return run

    def shell(self, command):
        """Queues a command of the DOS shell itself (MEM, say), its output
        to a file; returns its Run, filled in with that output."""
        run = Run(len(self.runs), command)
        run.shell = True
        self.runs.append(run)
        self.lines.append("%s > P:\\OUT\\%d.OUT" % (command, run.number))
        return run

    def _program(self, name):
        """P:\\NAME.EXE, which must be one of the programs the session put
        there, each under its own file name; or a program's whole DOS path
        on a host folder the session mounts (D:\\BIN\\DIRLIST.EXE), which
        must lie there."""
        letter, colon, path = name.upper().partition(":")
        if colon and letter in self.folders:
            if not os.path.isfile(os.path.join(self.folders[letter], *path.strip("\\").split("\\"))):
                raise RuntimeError("no %s on drive %s: to run" % (path, letter))
            return name.upper()
        file = name.upper() + ".EXE"
        if not os.path.isfile(os.path.join(self.drive_p, file)):
            held = sorted(entry for entry in os.listdir(self.drive_p) if entry.endswith(".EXE"))
            raise RuntimeError("no %s on drive P: to run; it holds %s, copied under their own names"
                               " from DIRLIST_EXE and DOS_PROBE" % (file, ", ".join(held) or "nothing"))
        return "P:\\" + file

    def execute(self, timeout=None):
        """Runs the session: within timeout seconds, SESSION_TIMEOUT unless
        given."""
        self.lines.append("ECHO done>P:\\OUT\\DONE")
        self._write("RUN.BAT", crlf(self.lines))
        config = os.path.join(self.root, "dosbox.conf")
        with open(config, "w") as f:
            f.write("\n".join([
                "[sdl]", "fullscreen=false",
                "[cpu]", "core=normal", "cycles=%s" % self.cycles,
                "[mixer]", "nosound=true",
                "[speaker]", "pcspeaker=false", "tandy=off",
                "[autoexec]",
                'mount p "%s"' % self.drive_p,
            ] + ["%s > P:\\OUT\\MOUNT%d" % (line, n) for n, (_, line) in enumerate(self.mounts)]
              + ["P:", "CALL RUN.BAT", "exit", ""]))
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        subprocess.run(["dosbox", "-conf", config, "-noconsole"], env=env, cwd=self.root,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=timeout or SESSION_TIMEOUT, check=False)
        out = os.path.join(self.drive_p, "OUT")
        if not os.path.exists(os.path.join(out, "DONE")):
            raise RuntimeError("the DOSBox session did not run to its end")
        for n, (letter, line) in enumerate(self.mounts):
            answer = self._read(out, "MOUNT%d" % n).decode("latin-1").strip()
            # A CD image's mount starts DOSBox's CD-ROM extensions first.
            mounted = answer.replace("MSCDEX installed.\r\n", "", 1)
            if not mounted.startswith("Drive %s is mounted as" % letter.upper()):
                raise RuntimeError("%s: %s" % (line, answer))
        for run in self.runs:
            run.output = self._read(out, "%d.OUT" % run.number)
            if run.shell:
                continue
            status = self._read(out, "%d.RC" % run.number).strip()
            run.status = int(status) if status else None
            if run.errors is not None:
                run.errors = self._read(out, "%d.ERR" % run.number)
            if run.counted:
                run.output, run.calls = self._take_count(run.output, run.counted)
            if run.timed:
                run.output, run.seconds = self._take_time(run.output)

    @staticmethod
    def _take_count(output, function):
        """The program's output without the probe's last line, and the
        number of calls that line gives."""
        text, _, last = output.rstrip(b"\r\n").rpartition(b"\r\n")
        prefix = ("INT 21h %sh: " % function).encode()
        if not last.startswith(prefix):
            raise RuntimeError("no count of INT 21h %sh in %r" % (function, output))
        return (text + b"\r\n" if text else b""), int(last[len(prefix):].split()[0])

    @staticmethod
    def _take_time(output):
        """The program's output without the probe's last line, and the
        seconds that line gives in counts of the timer."""
        text, _, last = output.rstrip(b"\r\n").rpartition(b"\r\n")
        if not last.startswith(b"time: "):
            raise RuntimeError("no time in %r" % output[-200:])
        return (text + b"\r\n" if text else b""), int(last.split()[1]) / TIMER_RATE

    @staticmethod
    def _read(folder, name):
        try:
            with open(os.path.join(folder, name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""
