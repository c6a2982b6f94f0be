"""One X client for everything the end-to-end tests do on the screen:
libX11 and its XTest extension through ctypes. Its key events reach the
server in under a tenth of a millisecond and a board row's pixels come back
in about as long, which the latency measurements rely on."""
import ctypes
import ctypes.util
import os
import subprocess
import time

from e2ebase import Failure, require_tools, wait_for

# Program -> Debian package that provides it.
TOOLS = {"Xvfb": "xvfb", "setxkbmap": "x11-xkb-utils"}


def ensure_tools():
    """Fails naming the X tools or the X library that are missing."""
    require_tools(TOOLS)
    _xlib()
    _xtst()


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent),
                ("pad", ctypes.c_long * 24)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XKeyboardState(ctypes.Structure):
    _fields_ = [("key_click_percent", ctypes.c_int), ("bell_percent", ctypes.c_int),
                ("bell_pitch", ctypes.c_uint), ("bell_duration", ctypes.c_uint),
                ("led_mask", ctypes.c_ulong), ("global_auto_repeat", ctypes.c_int),
                ("auto_repeats", ctypes.c_char * 32)]


# X protocol values.
IS_VIEWABLE, CLIENT_MESSAGE, MAP_NOTIFY = 2, 33, 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
REVERT_TO_PARENT, CURRENT_TIME = 2, 0
ALL_PLANES, Z_PIXMAP = 0xFFFFFFFF, 2

ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# A window can vanish between two requests: its errors are expected. One
# handler for the process, so that libX11 never holds a freed callback.
_IGNORE_ERRORS = ERROR_HANDLER(lambda dpy, event: 0)
_libs = {}


def _library(name, so):
    """libX11 or libXtst, loaded once, or a Failure naming its package."""
    if name not in _libs:
        try:
            _libs[name] = ctypes.CDLL(ctypes.util.find_library(name) or so)
        except OSError as e:
            package = {"X11": "libx11-6", "Xtst": "libxtst6"}[name]
            raise Failure(f"missing: lib{name} (package {package}): {e}")
    return _libs[name]


def _xlib():
    lib = _library("X11", "libX11.so.6")
    if getattr(lib, "_tm_typed", False):
        return lib
    vp, ul, i, ui = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint
    P = ctypes.POINTER
    signatures = {
        "XOpenDisplay": (vp, [ctypes.c_char_p]),
        "XCloseDisplay": (i, [vp]),
        "XDefaultRootWindow": (ul, [vp]),
        "XDisplayWidth": (i, [vp, i]),
        "XDisplayHeight": (i, [vp, i]),
        "XInternAtom": (ul, [vp, ctypes.c_char_p, i]),
        "XQueryTree": (i, [vp, ul, P(ul), P(ul), P(P(ul)), P(ui)]),
        "XGetWindowAttributes": (i, [vp, ul, P(XWindowAttributes)]),
        "XTranslateCoordinates": (i, [vp, ul, ul, i, i, P(i), P(i), P(ul)]),
        "XFetchName": (i, [vp, ul, P(ctypes.c_char_p)]),
        "XFree": (i, [vp]),
        "XSendEvent": (i, [vp, ul, i, ctypes.c_long, P(XEvent)]),
        "XSync": (i, [vp, i]),
        "XGetImage": (P(XImage), [vp, ul, i, i, ui, ui, ul, i]),
        "XDestroyImage": (i, [P(XImage)]),
        "XSetErrorHandler": (vp, [ERROR_HANDLER]),
        "XStringToKeysym": (ul, [ctypes.c_char_p]),
        "XKeysymToKeycode": (ctypes.c_ubyte, [vp, ul]),
        "XkbKeycodeToKeysym": (ul, [vp, ctypes.c_ubyte, i, i]),
        "XAutoRepeatOn": (i, [vp]),
        "XAutoRepeatOff": (i, [vp]),
        "XGetKeyboardControl": (i, [vp, P(XKeyboardState)]),
        "XSetInputFocus": (i, [vp, ul, i, ul]),
        "XGetInputFocus": (i, [vp, P(ul), P(i)]),
        "XRaiseWindow": (i, [vp, ul]),
        "XMoveWindow": (i, [vp, ul, i, i]),
        "XQueryPointer": (i, [vp, ul, P(ul), P(ul), P(i), P(i), P(i), P(i), P(ui)]),
        "XSelectInput": (i, [vp, ul, ctypes.c_long]),
        "XNextEvent": (i, [vp, P(XEvent)]),
    }
    for fn, (res, args) in signatures.items():
        getattr(lib, fn).restype, getattr(lib, fn).argtypes = res, args
    lib.XSetErrorHandler(_IGNORE_ERRORS)
    lib._tm_typed = True
    return lib


def _xtst():
    lib = _library("Xtst", "libXtst.so.6")
    vp, ui, i, ul = ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong
    lib.XTestFakeKeyEvent.argtypes = [vp, ui, i, ul]
    lib.XTestFakeButtonEvent.argtypes = [vp, ui, i, ul]
    lib.XTestFakeMotionEvent.argtypes = [vp, i, i, i, ul]
    return lib


def _connect(display):
    lib = _xlib()
    dpy = lib.XOpenDisplay(display.encode())
    if not dpy:
        raise Failure(f"cannot open display {display}")
    return lib, dpy


# The pause between a key's or a button's press and its release in a plain
# tap or click.
TAP_SECONDS = 0.012


class X:
    """One connection to the display: the windows on it, screenshots, close
    requests, the server's auto-repeat, and real key and pointer events
    through XTest (each one synchronised with the server before the call
    returns, and stamped by the server with its own time, as a keyboard's)."""

    def __init__(self, display):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display)
        self.dpy = None
        self.xtest = _xtst()
        self.reopen()

    def reopen(self):
        """A new connection: a connection keeps the key map it started with,
        so this follows a change of the layout."""
        self.close()
        self.lib, self.dpy = _connect(self.display)
        self.root = self.lib.XDefaultRootWindow(self.dpy)
        self.width = self.lib.XDisplayWidth(self.dpy, 0)
        self.height = self.lib.XDisplayHeight(self.dpy, 0)
        self.wm_protocols = self.lib.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        self.wm_delete = self.lib.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)

    def close(self):
        if self.dpy:
            self.lib.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def sync(self):
        self.lib.XSync(self.dpy, 0)

    def run(self, args, timeout=10, check=True):
        """Runs an X tool (setxkbmap) on this display."""
        try:
            r = subprocess.run(args, env=self.env, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(args)} did not finish within {timeout} s")
        if check and r.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {r.stderr.decode(errors='replace').strip()}")
        return r

    # ---------------------------------------------------------- windows

    def all_windows(self):
        """The mapped top-level windows, bottom to top: (id, title, left,
        top, width, height, popup)."""
        lib, ul = self.lib, ctypes.c_ulong
        root, parent, children, count = ul(), ul(), ctypes.POINTER(ul)(), ctypes.c_uint()
        if not lib.XQueryTree(self.dpy, self.root, ctypes.byref(root), ctypes.byref(parent),
                              ctypes.byref(children), ctypes.byref(count)):
            return []
        ids = [children[i] for i in range(count.value)]
        if children:
            lib.XFree(children)
        out = []
        for wid in ids:
            a = XWindowAttributes()
            if not lib.XGetWindowAttributes(self.dpy, wid, ctypes.byref(a)) or \
                    a.map_state != IS_VIEWABLE:
                continue
            name = ctypes.c_char_p()
            title = ""
            if lib.XFetchName(self.dpy, wid, ctypes.byref(name)) and name.value is not None:
                title = name.value.decode("latin-1")
                lib.XFree(name)
            out.append((wid, title, a.x + a.border_width, a.y + a.border_width, a.width,
                        a.height, bool(a.override_redirect)))
        return out

    def windows(self, name):
        """Ids of the mapped top-level windows whose whole title is name."""
        return [w[0] for w in self.all_windows() if w[1] == name]

    def sync_window(self, name, timeout=10):
        """Waits for a mapped window of that title; returns the ids."""
        try:
            return wait_for(f'a window "{name}"', lambda: self.windows(name), timeout=timeout,
                            interval=0.02)
        except Failure:
            raise Failure(f'no window "{name}" appeared within {timeout} s')

    def geometry(self, wid):
        """(left, top, width, height, mapped) of a window, or None when it is gone."""
        a = XWindowAttributes()
        if not self.lib.XGetWindowAttributes(self.dpy, wid, ctypes.byref(a)):
            return None
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        if not self.lib.XTranslateCoordinates(self.dpy, wid, self.root, 0, 0, ctypes.byref(x),
                                              ctypes.byref(y), ctypes.byref(child)):
            return None
        return x.value, y.value, a.width, a.height, a.map_state == IS_VIEWABLE

    def raise_window(self, wid):
        self.lib.XRaiseWindow(self.dpy, wid)
        self.sync()

    def move_window(self, wid, left, top):
        """Moves the window as a player's drag would (there is no window
        manager to ask)."""
        self.lib.XMoveWindow(self.dpy, wid, left, top)
        self.sync()

    def focus(self, wid, timeout=5):
        """The keyboard focus to the window; returns once the server has it
        there."""
        self.lib.XSetInputFocus(self.dpy, wid, REVERT_TO_PARENT, CURRENT_TIME)
        self.sync()
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        end = time.monotonic() + timeout
        while True:
            self.lib.XGetInputFocus(self.dpy, ctypes.byref(focus), ctypes.byref(revert))
            if focus.value == wid:
                return
            if time.monotonic() >= end or self.geometry(wid) is None:
                raise Failure(f"window 0x{wid:x} did not take the keyboard focus")
            time.sleep(0.005)

    # ---------------------------------------------------------- pointer

    def pointer(self):
        """Where the pointer is on the screen."""
        ul, ci = ctypes.c_ulong, ctypes.c_int
        r, c, rx, ry, wx, wy, m = ul(), ul(), ci(), ci(), ci(), ci(), ctypes.c_uint()
        self.lib.XQueryPointer(self.dpy, self.root, *map(ctypes.byref, (r, c, rx, ry, wx, wy, m)))
        return rx.value, ry.value

    def pointer_to(self, wid, x, y):
        """The pointer to (x, y) in the window's coordinates (the screen's
        for wid None); returns once the server has it there."""
        if wid is not None:
            g = self.geometry(wid)
            if g is None:
                raise Failure(f"window 0x{wid:x} is gone")
            x, y = g[0] + x, g[1] + y
        self.xtest.XTestFakeMotionEvent(self.dpy, -1, x, y, CURRENT_TIME)
        self.sync()
        end = time.monotonic() + 2
        while self.pointer() != (x, y) and time.monotonic() < end:
            time.sleep(0.002)

    def button(self, down, number=1):
        self.xtest.XTestFakeButtonEvent(self.dpy, number, 1 if down else 0, CURRENT_TIME)
        self.sync()

    def click(self, wid, x, y):
        """A left click at (x, y) in the window's coordinates."""
        self.pointer_to(wid, x, y)
        self.button(True)
        time.sleep(TAP_SECONDS)
        self.button(False)

    # -------------------------------------------------------------- keys

    def keycode(self, key):
        """The keycode of the key that types the keysym name ("z", "space",
        "Escape") on the current layout; a keycode stays as it is."""
        if isinstance(key, int):
            return key
        sym = self.lib.XStringToKeysym(key.encode())
        code = self.lib.XKeysymToKeycode(self.dpy, sym) if sym else 0
        if not code:
            raise Failure(f"no key types {key!r} on this layout")
        return code

    def key_event(self, key, down):
        """A real press or release through XTest: key is a keysym name or a
        keycode. Returns once the server has it."""
        self.xtest.XTestFakeKeyEvent(self.dpy, self.keycode(key), 1 if down else 0, CURRENT_TIME)
        self.sync()

    def keydown(self, key):
        self.key_event(key, True)

    def keyup(self, key):
        self.key_event(key, False)

    def hold(self, key, seconds):
        """The key down for a moment, as a player taps it."""
        self.keydown(key)
        time.sleep(seconds)
        self.keyup(key)

    def key(self, key):
        """A plain tap of the key."""
        self.hold(key, TAP_SECONDS)

    def chord(self, keys, seconds):
        """The keys pressed in turn, held together that long, and let go in
        the opposite order."""
        for k in keys:
            self.keydown(k)
        time.sleep(seconds)
        for k in reversed(keys):
            self.keyup(k)

    def type(self, text, delay=0.03):
        """Types the text key by key, delay seconds apart, with Shift where
        the layout puts the character on a key's second level."""
        for ch in text:
            sym = ord(ch) if ord(ch) < 0x100 else 0x01000000 | ord(ch)
            code = self.lib.XKeysymToKeycode(self.dpy, sym)
            if not code:
                raise Failure(f"no key types {ch!r} on this layout")
            shift = self.lib.XkbKeycodeToKeysym(self.dpy, code, 0, 0) != sym
            if shift:
                self.keydown("Shift_L")
            self.key_event(code, True)
            self.key_event(code, False)
            if shift:
                self.keyup("Shift_L")
            time.sleep(delay)

    def auto_repeat(self, on):
        """The server's key auto-repeat on or off."""
        (self.lib.XAutoRepeatOn if on else self.lib.XAutoRepeatOff)(self.dpy)
        self.sync()

    def auto_repeat_on(self):
        """Whether the server repeats held keys."""
        state = XKeyboardState()
        self.lib.XGetKeyboardControl(self.dpy, ctypes.byref(state))
        return state.global_auto_repeat != 0

    def close_request(self, wid):
        """What a window manager's close box sends: WM_DELETE_WINDOW."""
        ev = XEvent()
        ev.xclient.type = CLIENT_MESSAGE
        ev.xclient.window = wid
        ev.xclient.message_type = self.wm_protocols
        ev.xclient.format = 32
        ev.xclient.l[0] = self.wm_delete
        ev.xclient.l[1] = CURRENT_TIME
        self.lib.XSendEvent(self.dpy, wid, 0, 0, ctypes.byref(ev))
        self.sync()

    # ------------------------------------------------------- the screen

    def grab_raw(self, left, top, width, height):
        """The rectangle's pixels as the server sends them (BGRX bytes), or
        None: a cheap way to see whether a part of the screen changed."""
        img = self.lib.XGetImage(self.dpy, self.root, left, top, width, height, ALL_PLANES,
                                 Z_PIXMAP)
        if not img:
            return None
        try:
            im = img.contents
            return ctypes.string_at(im.data, im.bytes_per_line * im.height)
        finally:
            self.lib.XDestroyImage(img)

    def grab(self, left, top, width, height):
        """The screen's pixels in the rectangle (cut to the screen) as a
        Shot, or None when nothing of it is on the screen."""
        x0, y0 = max(0, left), max(0, top)
        x1, y1 = min(self.width, left + width), min(self.height, top + height)
        if x1 <= x0 or y1 <= y0:
            return None
        w, h = x1 - x0, y1 - y0
        raw = self.grab_raw(x0, y0, w, h)
        if raw is None:
            return None
        if len(raw) != 4 * w * h:
            raise Failure(f"unexpected screen format: {len(raw)} bytes for {w} x {h} pixels")
        rgb = bytearray(3 * w * h)
        rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]  # BGRX to RGB
        return Shot(w, h, bytes(rgb), x0, y0)

    def map_watch(self):
        """A second connection that sees windows mapped from now on."""
        return MapWatch(self.display)


class MapWatch:
    """Windows mapped on the screen, as the root window's events tell."""

    def __init__(self, display):
        self.lib, self.dpy = _connect(display)
        self.lib.XSelectInput(self.dpy, self.lib.XDefaultRootWindow(self.dpy),
                              SUBSTRUCTURE_NOTIFY_MASK)
        self.lib.XSync(self.dpy, 0)

    def next_map(self):
        """Blocks until a window is mapped; returns time.monotonic() then."""
        ev = XEvent()
        while True:
            self.lib.XNextEvent(self.dpy, ctypes.byref(ev))
            if ev.type == MAP_NOTIFY:
                return time.monotonic()

    def close(self):
        self.lib.XCloseDisplay(self.dpy)


class Shot:
    """An RGB screenshot; pixel coordinates are relative to its own corner."""

    def __init__(self, width, height, data, left=0, top=0):
        self.width, self.height, self.data = width, height, data
        self.left, self.top = left, top

    def px(self, x, y):
        i = 3 * (y * self.width + x)
        d = self.data
        return d[i], d[i + 1], d[i + 2]

    def region(self, x0, y0, x1, y1, step=1):
        for y in range(max(0, y0), min(self.height, y1), step):
            for x in range(max(0, x0), min(self.width, x1), step):
                yield self.px(x, y)

    def count(self, rgb):
        """Pixels of exactly this colour (a byte search: a run across two
        pixels could match too, which the checks' margins absorb)."""
        return self.data.count(bytes(rgb))

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.data)
