"""Running the host program on fixture folders mapped as DOS drives."""
import calendar
import os
import pty
import select
import shutil
import subprocess
import tempfile
import unittest

DIRLIST = os.path.abspath(os.environ.get("DIRLIST", "build/dirlist"))

# The version text, from the one file that sets it for every build.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "VERSION")) as _file:
    VERSION = _file.readline().strip()

# Set by the sanitizer build: the program checks its own memory, and
# reports a leak at a normal end.
SANITIZED = os.environ.get("DIRLIST_SANITIZED") == "1"

# Runs that need a folder to stay shut, or an entry's status to stay
# unaskable, run as nobody: root opens and asks anything.
AS_NOBODY = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--") if os.geteuid() == 0 else ()


def moment(year, month, day, hour=0, minute=0, second=0):
    """A host modification time; the program runs in UTC, so it reads back as written."""
    return calendar.timegm((year, month, day, hour, minute, second, 0, 0, 0))


def make_file(path, size=0, mtime=None, mode=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        if size:
            file.truncate(size)
    if mtime is not None:
        os.utime(path, (mtime, mtime))
    if mode is not None:
        os.chmod(path, mode)


def make_folder(path, mtime=None):
    os.makedirs(path, exist_ok=True)
    if mtime is not None:
        os.utime(path, (mtime, mtime))


def make_tree(root, tree):
    """Makes under root the files (a name and its size) and folders (a name
    and a dict of what it holds) of tree; names may be bytes."""
    for name, content in tree.items():
        path = os.path.join(os.fsencode(root), os.fsencode(name))
        if isinstance(content, dict):
            make_folder(path)
            make_tree(path, content)
        else:
            make_file(path, content)


class Run:
    def __init__(self, stdout, stderr, status):
        self.stdout = stdout
        self.stderr = stderr
        self.status = status

    @property
    def text(self):
        return self.stdout.decode("latin-1")

    @property
    def lines(self):
        return self.text.splitlines()


def environment(drive_c, extra=None):
    # The caller's drives, locale and code-page setting stay out: each test
    # names its own.
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("DIRLIST_DRIVE_", "LC_"))
           and key not in ("COLUMNS", "LINES", "TERM", "COLUMN", "LANG", "DIRLIST_CODEPAGE")}
    env["TZ"] = "UTC"
    if drive_c is not None:
        env["DIRLIST_DRIVE_C"] = drive_c
    env.update(extra or {})
    return env


def run(args, drive_c=None, cwd=None, env=None, stdin=None, stdout=subprocess.PIPE, prefix=(),
        preexec_fn=None, fatal=False, program=DIRLIST):
    """The program's output to a pipe (or to stdout), run behind the prefix
    (a checker, a change of user). A fatal end leaves its memory to the end
    of the process by design: it is left out of the leak check, never out
    of the check of every access."""
    environ = environment(drive_c, env)
    if fatal and SANITIZED:
        environ["ASAN_OPTIONS"] = environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    done = subprocess.run(list(prefix) + [program] + list(args), cwd=cwd, env=environ, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=60, stdin=stdin, preexec_fn=preexec_fn)
    return Run(done.stdout, done.stderr, done.returncode)


def run_on_terminal(args, drive_c=None, cwd=None, env=None, columns=80):
    """The program's output to a pseudo-terminal; CR LF read back as LF."""
    master, slave = pty.openpty()
    os.system("stty cols %d rows 24 < %s" % (columns, os.ttyname(slave)))
    process = subprocess.Popen([DIRLIST] + list(args), cwd=cwd, env=environment(drive_c, env),
                               stdout=slave, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    os.close(slave)
    output = b""
    while True:
        ready, _, _ = select.select([master], [], [], 30)
        if not ready:
            break
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        output += chunk
    os.close(master)
    stderr = process.stderr.read()
    process.stderr.close()
    process.wait(timeout=30)
    return Run(output.replace(b"\r\n", b"\n"), stderr, process.returncode)


class ListedAsNobody(unittest.TestCase):
    """A drive C: that a class builds once in setUpClass, in a scratch
    folder open to nobody, and lists as nobody. LOCKED names the folders of
    C: whose modes the class takes away, given back before it is removed."""

    LOCKED = ()

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="dirlist-e2e-")
        os.chmod(cls.scratch, 0o755)
        cls.root = os.path.join(cls.scratch, "c")

    @classmethod
    def tearDownClass(cls):
        for name in cls.LOCKED:
            os.chmod(os.path.join(cls.root, name), 0o755)
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def listing(self, arguments, program=DIRLIST, prefix=()):
        """Output and exit status of a listing of C: that says nothing on
        standard error, behind the prefix (a limit) and as nobody."""
        done = run(arguments, drive_c=self.root, cwd=self.root, program=program, prefix=tuple(prefix) + AS_NOBODY)
        self.assertEqual(done.stderr, b"")
        return done.stdout, done.status


class FixtureTest(unittest.TestCase):
    """A test with a temporary folder to build fixtures in."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="dirlist-e2e-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)
