"""A headless Wayland session for the end-to-end tests: sway with no real
outputs or input devices, run as an unprivileged user (sway refuses root),
with its X server (Xwayland) for X clients; a virtual keyboard (tm_vkbd, the
tests' own client) that uploads a standard keymap and sends evdev key codes;
the compositor's windows (swaymsg) and screenshots (grim).

Desktop offers what the key tests ask of harness.X: grab_raw, grab and
key_event, so their checks run unchanged on a Wayland screen.
"""
import json
import os
import pwd
import shutil
import subprocess
import tempfile
import time

from harness import Failure, Shot, Skip, end_process, log, require_tools

# Program -> Debian package that provides it.
TOOLS = {"sway": "sway", "swaymsg": "sway", "grim": "grim", "Xwayland": "xwayland"}
# The unprivileged user the session runs as when the test runs as root.
USER = "tm-wayland"

# The evdev codes of the keys the tests press, by the names harness.X uses;
# an int is an X keycode (evdev + 8), as in harness.X.
EVDEV = {"Escape": 1, "Return": 28, "Control_L": 29, "Alt_L": 56, "space": 57, "s": 31,
         "z": 44, "x": 45, "slash": 53, "grave": 41, "y": 21, "w": 17, "Home": 102}


def ensure_user():
    """The (uid, gid) of the session's user: the caller's own, or, for root,
    the system user USER, made here when it does not exist yet."""
    if os.geteuid() != 0:
        return os.getuid(), os.getgid()
    try:
        entry = pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                        USER], check=True, capture_output=True)
        entry = pwd.getpwnam(USER)
        log(f"made the system user {USER} for the Wayland session")
    return entry.pw_uid, entry.pw_gid


class Sway:
    """sway on a headless output of width x height, its Xwayland started at once."""

    def __init__(self, width=1920, height=1080):
        self.width, self.height = width, height
        self.proc = None
        self.runtime = None

    def __enter__(self):
        require_tools(TOOLS)
        self.uid, self.gid = ensure_user()
        self.runtime = tempfile.mkdtemp(prefix="tm-sway-")
        os.chmod(self.runtime, 0o700)
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            f.write(f"output * resolution {self.width}x{self.height}\n"
                    "xwayland force\n"
                    "focus_follows_mouse no\n")
        self.chown(self.runtime)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
               "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1"}
        self.log_path = os.path.join(self.runtime, "sway.log")
        self.log_file = open(self.log_path, "wb")
        self.proc = self.popen(["sway", "-c", config], env=env, stdout=self.log_file,
                               stderr=subprocess.STDOUT)
        end = time.monotonic() + 15
        while not (self.socket() and self.ipc()):
            if self.proc.poll() is not None or time.monotonic() > end:
                reason = self.last_log_line()
                self.__exit__(None, None, None)
                raise Skip(f"sway cannot start here ({reason})")
            time.sleep(0.05)
        # Xwayland's display, as sway gives it to the programs it starts.
        display_file = os.path.join(self.runtime, "display")
        self.msg(f"exec 'echo $DISPLAY > {display_file}'")
        while not (os.path.exists(display_file) and open(display_file).read().strip()):
            if time.monotonic() > end:
                self.__exit__(None, None, None)
                raise Failure("sway started no X server (Xwayland)")
            time.sleep(0.05)
        self.display = open(display_file).read().strip()
        return self

    def __exit__(self, *exc):
        end_process(self.proc)
        self.proc = None
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None

    def last_log_line(self):
        try:
            with open(self.log_path, errors="replace") as f:
                lines = [line.strip() for line in f if line.strip()]
        except OSError:
            return "no log"
        return lines[-1] if lines else "no output"

    def socket(self):
        names = [n for n in os.listdir(self.runtime) if n.startswith("wayland-") and
                 not n.endswith(".lock")]
        return os.path.join(self.runtime, names[0]) if names else None

    def ipc(self):
        names = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
        return os.path.join(self.runtime, names[0]) if names else None

    def chown(self, path):
        """Hands a folder tree to the session's user."""
        if os.geteuid() != 0:
            return
        for root, dirs, files in os.walk(path):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.lchown(name, self.uid, self.gid)

    def env(self):
        """What a client of the session needs: the compositor's socket, sway's
        and Xwayland's."""
        return {"WAYLAND_DISPLAY": self.socket(), "SWAYSOCK": self.ipc(),
                "DISPLAY": getattr(self, "display", ""), "XDG_RUNTIME_DIR": self.runtime}

    def popen(self, args, env=None, **kw):
        """A program run as the session's user."""
        if env is None:
            env = dict(os.environ, **self.env())
        if os.geteuid() == 0:
            kw.update(user=self.uid, group=self.gid, extra_groups=[])
        return subprocess.Popen(args, env=env, **kw)

    def run(self, args, timeout=10):
        p = self.popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            out, err = p.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            end_process(p)
            raise Failure(f"{args[0]} did not answer within {timeout} s")
        if p.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {err.decode(errors='replace').strip()}")
        return out

    def msg(self, command):
        return json.loads(self.run(["swaymsg", command]))

    def windows(self):
        """The compositor's windows: dicts with name, shell ("xdg_shell" or
        "xwayland"), focused, and the screen rectangle of the window's content
        as left, top, width, height."""
        found = []

        def walk(node):
            if node.get("pid") is not None:
                rect, inner = node["rect"], node["window_rect"]
                found.append({"name": node.get("name") or "", "shell": node.get("shell"),
                              "focused": node.get("focused"),
                              "left": rect["x"] + inner["x"], "top": rect["y"] + inner["y"],
                              "width": inner["width"], "height": inner["height"]})
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(self.run(["swaymsg", "-t", "get_tree"])))
        return found

    def focused(self):
        return next((w for w in self.windows() if w["focused"]), None)

    def screenshot_ppm(self, left, top, width, height):
        return self.run(["grim", "-g", f"{left},{top} {width}x{height}", "-t", "ppm", "-"])


def ppm_pixels(data):
    """(width, height, RGB bytes) of a binary PPM with 8-bit channels."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Failure(f"grim gave no 8-bit PPM ({fields[0]!r}, max {fields[3]!r})")
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:pos + 1 + 3 * w * h]


class Keyboard:
    """The virtual keyboard: tm_vkbd, each command acknowledged once the
    compositor has it."""

    def __init__(self, sway, binary, layout="us"):
        self.proc = sway.popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.layout(layout)

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().decode().strip()
        if answer != "ok":
            raise Failure(f"the virtual keyboard, at {line!r}: {answer or 'ended'}")

    def layout(self, name, variant=""):
        self.send(f"keymap {name} {variant}".strip())

    def key_event(self, key, down):
        code = key - 8 if isinstance(key, int) else EVDEV[key]
        self.send(f"{'down' if down else 'up'} {code}")

    def close(self):
        if self.proc.stdin:
            self.proc.stdin.close()
        end_process(self.proc)


class Desktop:
    """The screen and keyboard of the session, as harness.X offers them to
    the key checks."""

    def __init__(self, sway, keyboard):
        self.sway, self.keyboard = sway, keyboard

    def key_event(self, key, down):
        self.keyboard.key_event(key, down)

    def keycode(self, key):
        """The XKB keycode of the key (an X keycode stays as it is)."""
        return key if isinstance(key, int) else EVDEV[key] + 8

    def key(self, key):
        self.key_event(key, True)
        time.sleep(0.03)
        self.key_event(key, False)

    def grab_raw(self, left, top, width, height):
        return self.sway.screenshot_ppm(left, top, width, height)

    def grab(self, left, top, width, height):
        w, h, rgb = ppm_pixels(self.grab_raw(left, top, width, height))
        return Shot(w, h, rgb, left, top)
