"""The end-to-end tests' basics: the failure and skip of a test, its log,
waiting for the game within the test's overall time budget, the tools it
needs, and ending the processes it started."""
import shutil
import subprocess
import time

SKIP = 77  # the exit status CTest reports as "skipped"


class Failure(Exception):
    """A check of the game failed."""


class Skip(Exception):
    """No X server can run here."""


def fail_on(problems):
    """Raises a Failure naming the first few problems, if there are any."""
    if problems:
        raise Failure("; ".join(problems[:6]))


def log(msg):
    print(msg, flush=True)


# ---------------------------------------------------------------- deadline

_deadline = [time.monotonic() + 300]


def set_budget(seconds):
    _deadline[0] = time.monotonic() + seconds


def wait_for(what, predicate, timeout=10.0, interval=0.03):
    """Polls predicate until it returns something true; returns that value.
    Fails after timeout seconds, or when the overall budget is spent."""
    end = min(time.monotonic() + timeout, _deadline[0])
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            if time.monotonic() >= _deadline[0]:
                raise Failure(f"overall time budget spent while waiting for {what}")
            raise Failure(f"timed out after {timeout:.1f} s waiting for {what}")
        time.sleep(interval)


# ------------------------------------------------------------------- tools

def require_tools(tools):
    """Fails naming every program of tools ({program: package}) that is not
    installed (scripts/deps.sh installs them all)."""
    missing = [f"{prog} (package {pkg})" for prog, pkg in tools.items() if not shutil.which(prog)]
    if missing:
        raise Failure(f"missing: {', '.join(missing)}; scripts/deps.sh installs it")


def end_process(proc):
    """Ends a process this harness started: politely, then for sure."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
