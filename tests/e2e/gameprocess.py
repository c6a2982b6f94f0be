"""One run of the game binary, with its own home and data folder."""
import contextlib
import os
import signal
import subprocess
import time

from e2ebase import Failure, end_process, wait_for

class Game:
    """One run of the game binary with its own home and data folder."""

    def __init__(self, binary, x, home):
        self.binary, self.x, self.home = binary, x, home
        self.data_dir = os.path.join(home, "data", "Tarrowmead", "Tarrowmead")
        self.proc = None
        self.started = None

    def env(self):
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_"))}
        env.update(DISPLAY=self.x.display, HOME=self.home,
                   XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb")
        return env

    def start(self):
        self.log = open(os.path.join(self.home, "game.log"), "ab")
        self.started = time.monotonic()
        # A process group of its own: whatever the game starts ends with it.
        self.proc = subprocess.Popen([self.binary], env=self.env(), stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=self.log, cwd=self.home,
                                     start_new_session=True)
        return self

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def stop(self):
        end_process(self.proc)
        if self.proc is not None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.proc.pid, signal.SIGKILL)
            self.log.close()

    def ends_with_status_0(self, within=10):
        """Waits for the program to end by itself: it must, within the time
        given, with status 0."""
        try:
            wait_for("the program to end", lambda: not self.alive(), timeout=within)
        except Failure:
            raise Failure(f"the program still runs {within} s later")
        status = self.proc.returncode
        self.stop()
        if status != 0:
            raise Failure(f"the program ended with status {status}")

    def file(self, name):
        return os.path.join(self.data_dir, name)

    def lines(self, name):
        """The file's lines, or None while it does not exist."""
        try:
            with open(self.file(name), encoding="latin-1", newline="") as f:
                text = f.read()
        except FileNotFoundError:
            return None
        return text.splitlines()
