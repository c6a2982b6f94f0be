"""The Session the test scripts build on: one game after another in one
home folder, the moves a player makes in the game's windows; and main_in_x,
the frame of a test script."""
import contextlib
import os
import shutil
import subprocess
import time

from boardreader import ROBOT_PAINT, Board, trunc
from e2ebase import SKIP, Failure, Skip, end_process, log, set_budget, wait_for
from gamefiles import new_home, saved_game_lines, use_datacheck_beside
from gameprocess import Game
from xclient import X, ensure_tools
from xserver import XServer

# The sizes of the game's fixed-size windows.
START_SIZE = (762, 620)
NAME_ENTRY_SIZE = (436, 104)
SCORES_SIZE = (460, 733)

# How long a window just mapped may take to show its first paint.
FIRST_PAINT_SECONDS = 1.0

# The hero moves again only at a tick more than 6 Ticks (100 ms) after his
# last move; a tap that comes up before then is read by no move. A player's
# next tap comes later: tests wait this long after a move showed.
HERO_REST_SECONDS = 0.15

SIZES = {1.0: "SMALL", 1.25: "MEDIUM", 1.5: "LARGE"}
# Slider1 keys from any position: game size 4, 5 or 6 (scale x 4).
SIZE_KEYS = {1.0: ["Home"], 1.25: ["Home", "Right"], 1.5: ["End"]}
# Slider2 keys: a robot tick every 200 ms ("FAST" end) or every 500 ms ("SLOW").
SPEED_KEYS = {"fast": "Home", "slow": "End"}


class Session:
    """One game after another in one home folder, each check a step that
    reports itself; the moves a player makes in the game's windows."""

    def __init__(self, x, binary, home):
        self.x, self.binary, self.home = x, binary, home
        self.game = None
        self.shots = os.path.join(home, "shots")
        os.makedirs(self.shots, exist_ok=True)
        self.failed = False
        self.menubar = None

    # -------------------------------------------------------- reporting

    @contextlib.contextmanager
    def step(self, name):
        t0 = time.monotonic()
        try:
            yield
        except Failure as e:
            self.failed = True
            e.reported = True
            path = self.snapshot("failed")
            log(f"[FAIL] {name}: {e}")
            log(f"       screen at the failure: {path}")
            raise
        log(f"[ok]   {name} ({time.monotonic() - t0:.2f} s)")

    def play(self, runs, independent=False):
        """Plays the runs in turn, each game stopped after its run; a failed
        run ends the session unless the runs are independent. Returns
        whether any failed."""
        for run in runs:
            try:
                run()
            except Failure as e:
                if not getattr(e, "reported", False):  # failed outside a step
                    self.failed = True
                    log(f"[FAIL] {run.__name__}: {e}")
                if not independent:
                    break
            finally:
                if self.game:
                    self.game.stop()
        return self.failed

    def keep_shot(self, label):
        """A screenshot to look at afterwards (TM_E2E_KEEP=1)."""
        if os.environ.get("TM_E2E_KEEP"):
            self.snapshot(label)

    def snapshot(self, label):
        path = os.path.join(self.shots, f"{time.strftime('%H%M%S')}-{label}.ppm")
        try:
            self.x.grab(0, 0, self.x.width, self.x.height).save(path)
        except Failure:
            return "(no screenshot)"
        return path

    # ---------------------------------------------------------- windows

    def titled(self, title):
        return [(w, self.x.geometry(w)) for w in self.x.windows(title)]

    def mapped(self, wid):
        g = self.x.geometry(wid)
        return bool(g and g[4])

    def game_window(self, want_w, timeout=10):
        """The game window, want_w pixels wide, and its geometry once it is shown."""
        def shown():
            for w, g in self.titled("Tarrowmead"):
                if w != self.start and g and g[4] and g[2] == want_w:
                    return w, g
            return None
        return wait_for(f"a game window {want_w} pixels wide", shown, timeout=timeout)

    game_class = Game  # the game process of this session's tests

    def start_game(self):
        self.game = self.game_class(self.binary, self.x, self.home).start()
        self.x.sync_window("Tarrowmead", timeout=20)

        def start_window():
            for w, g in self.titled("Tarrowmead"):
                if g and g[4] and (g[2], g[3]) == START_SIZE:
                    return w, g
            return None
        with self.step("the start window opens at 762 x 620"):
            self.start, geo = wait_for("the start window at 762 x 620", start_window)
        self.start_geo = geo
        self.first_paint(geo)
        return geo

    # A window just mapped shows its first paint a moment later: the checks
    # look at it once it is there (or once the moment is over).

    def first_paint(self, geo):
        """Waits for the start window's title picture."""
        def painted():
            shot = self.x.grab(geo[0] + 100, geo[1] + 40, 40, 40)
            return shot is not None and any(max(p) > 60 for p in shot.region(0, 0, 40, 40, 4))
        with contextlib.suppress(Failure):
            wait_for("the first paint", painted, timeout=FIRST_PAINT_SECONDS, interval=0.01)

    def board_painted(self):
        """Waits for the game window's board frame."""
        with contextlib.suppress(Failure):
            wait_for("the board's first paint", lambda: not self.board.border_faults(
                self.board.grab(self.x)), timeout=FIRST_PAINT_SECONDS, interval=0.01)

    def start_button_shown(self, which):
        """Whether the start window shows a push button there (the board
        behind it is black)."""
        left, top = self.start_geo[0], self.start_geo[1]
        box = {"load": (277, 519, 214, 35)}[which]
        shot = self.x.grab(left + box[0], top + box[1], box[2], box[3])
        lit = sum(1 for p in shot.region(0, 0, shot.width, shot.height, 3) if max(p) > 40)
        return lit > 100

    def choose_settings(self, scale, robots=None):
        """The game size, and the robots' speed ("fast", "slow") unless None."""
        x = self.x
        x.focus(self.start)
        x.click(self.start, 73 + 122, 379 + 15)  # Slider1 takes the keyboard focus
        for k in SIZE_KEYS[scale]:
            x.key(k)
        if robots:
            x.click(self.start, 424 + 122, 379 + 15)  # Slider2
            x.key(SPEED_KEYS[robots])

    def open_game_window(self, scale, button):
        want_w, want_h = int(988 * scale), int(600 * scale)
        caption = "LET'S GO!" if button == "go" else "Load Saved Game"
        label = f'{SIZES[scale]}: "{caption}"'
        with self.step(f"{label} opens the game window at {want_w} x {want_h} "
                       "plus the menu bar, and the start window is gone"):
            if button == "go":
                self.x.click(self.start, 277 + 107, 458 + 26)
            else:
                self.x.click(self.start, 277 + 107, 519 + 17)
            self.win, geo = self.game_window(want_w)
            menubar = geo[3] - want_h
            if not 10 <= menubar <= 40:
                raise Failure(f"game window is {geo[2]} x {geo[3]}: {menubar} pixels above "
                              f"the {want_h} pixel board is no menu bar")
            if self.menubar is not None and menubar != self.menubar:
                raise Failure(f"menu bar {menubar} pixels high, {self.menubar} in the last run")
            self.menubar = menubar
            wait_for("the start window to go", lambda: not (self.x.geometry(self.start) or
                                                            (0, 0, 0, 0, False))[4], timeout=5)
        self.board = Board(scale, geo[0] + int(138 * scale), geo[1] + menubar)
        self.board_painted()
        self.x.focus(self.win)
        return geo

    def check_frame(self, shot=None):
        with self.step(f"the border ring is drawn in the frame colour at scale {self.board.scale}"):
            shot = shot or self.board.grab(self.x)
            faults = self.board.border_faults(shot)
            if faults:
                (c, r), (px, py), rgb = faults[0]
                raise Failure(f"{len(faults)} of 60 border cells are off; cell ({c},{r}) at "
                              f"canvas ({px},{py}) shows #{rgb[0]:02X}{rgb[1]:02X}{rgb[2]:02X}")
        return shot

    def read_board(self):
        return self.board.read(self.board.grab(self.x))

    def score_label(self):
        """The score label's white text pixels as bytes (the label may still
        stand at its first place, a few pixels higher, before play starts)."""
        return self.side_label(114, 30)

    def label_shown(self, label, within=FIRST_PAINT_SECONDS):
        """The label's pixels once it shows text, or its empty pixels after
        `within` seconds."""
        def with_text():
            pixels = label()
            return pixels if any(pixels) else None
        try:
            return wait_for("the label's text", with_text, timeout=within, interval=0.02)
        except Failure:
            return label()

    def clock_label(self):
        """The clock label's white text pixels as bytes."""
        return self.side_label(50, 22)

    def side_label(self, top, height):
        s, board = self.board.scale, self.board
        shot = self.x.grab(board.left - trunc(118 * s), board.top + trunc(top * s),
                           trunc(90 * s), trunc(height * s))
        return bytes(1 if min(p) > 200 else 0 for p in shot.region(0, 0, shot.width,
                                                                    shot.height))

    def robots_on_board(self, shot):
        """The robots whose paint the board shows: {k: pixels}."""
        return {k: n for k, rgb in ROBOT_PAINT.items() if (n := shot.count(rgb)) > 20}

    def press(self, key):
        """Taps a move key once; returns the board seen once it changed."""
        board, x = self.board, self.x
        before = board.read(board.grab(x))
        x.hold(key, 0.07)
        after = wait_for("the move on the screen", lambda: (
            lambda s: s if s != before else None)(board.read(board.grab(x))), timeout=1.5)
        time.sleep(HERO_REST_SECONDS)
        return after

    def pause(self):
        x, board = self.x, self.board
        x.hold("space", 0.1)
        wait_for("white text on the top band",
                 lambda: board.white_in_top_band(board.grab(x)) > 50, timeout=5)

    def save(self):
        """S on the pause screen: returns the lines of the fresh "mygame.txt"
        and the message boxes shown."""
        x = self.x
        with contextlib.suppress(FileNotFoundError):
            os.remove(self.game.file("mygame.txt"))
        x.keydown("s")
        try:
            lines = wait_for('"mygame.txt"', lambda: self.game.lines("mygame.txt"), timeout=5)
        finally:
            x.keyup("s")
        if len(lines) != 273:
            raise Failure(f'"mygame.txt" has {len(lines)} lines')
        boxes = wait_for("a message box", lambda: [
            w for w, g in self.titled("Tarrowmead") if w != self.win and g and g[4]])
        return lines, boxes

    def close_message(self, box):
        x = self.x
        x.focus(box)
        x.key("Return")
        wait_for("the message box to close", lambda: not any(
            g and g[4] for g in [x.geometry(box)]), timeout=5)
        x.focus(self.win)

    def resume(self):
        x, board = self.x, self.board
        x.keydown("space")
        try:
            wait_for("the pause message to go",
                     lambda: board.white_in_top_band(board.grab(x)) == 0, timeout=5)
        finally:
            x.keyup("space")

    def load_prepared(self, codes, counters, scale, robots=None):
        """A game run on a saved game written here, loaded with "Load Saved
        Game"; returns the first screenshot of the board, its frame checked."""
        self.write_saved_game(saved_game_lines(codes, counters))
        self.start_game()
        self.choose_settings(scale, robots)
        self.open_game_window(scale, "load")
        return self.check_frame()

    def write_saved_game(self, lines):
        """Writes the lines as "mygame.txt" of the game's data folder."""
        folder = Game(self.binary, self.x, self.home).data_dir
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "mygame.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")

    def high_scores(self):
        """Escape during play opens "High Scores"; returns its window and geometry."""
        x = self.x
        x.focus(self.win)
        x.keydown("Escape")
        try:
            return self.scores_window()
        finally:
            x.keyup("Escape")

    def scores_window(self, timeout=10):
        """The "High Scores" window once it is shown, and its geometry."""
        x = self.x
        ids = x.sync_window("High Scores", timeout=timeout)
        geo = wait_for("the high-score window's geometry", lambda: x.geometry(ids[0]))
        if (geo[2], geo[3] - self.menubar) != SCORES_SIZE and (geo[2], geo[3]) != SCORES_SIZE:
            raise Failure(f"high-score window is {geo[2]} x {geo[3]}")
        return ids[0], geo

    def ok_new_game(self, wid, geo, before):
        """"OK" in the high-score window: returns the score file's lines once
        the window is gone and a new board with the hero on (7,6) is shown."""
        return self.scores_closed(wid, before, lambda: self.scores_button(wid, geo, "OK"))[0]

    def scores_closed(self, wid, before, close):
        """Closes the high-score window by close(): returns the score file's
        lines and the new board once the window is gone and a new board with
        the hero on (7,6) is shown."""
        # The game reads the file only at start-up: gone, it shows when the
        # close has written it.
        with contextlib.suppress(FileNotFoundError):
            os.remove(self.game.file("mydata.txt"))
        close()
        data = wait_for('"mydata.txt"', lambda: self.game.lines("mydata.txt"), timeout=5)
        if len(data) != 50:
            raise Failure(f'"mydata.txt" has {len(data)} lines')
        wait_for("the high-score window to close", lambda: not self.mapped(wid), timeout=5)

        def fresh_board():
            seen = self.read_board()
            return seen if seen != before and seen[(7, 6)] == "figure" else None
        return data, wait_for("a new board with the hero on (7,6)", fresh_board, timeout=5)

    def scores_button(self, wid, geo, which):
        top = geo[3] - SCORES_SIZE[1]  # the menu bar, if the window shows one
        left = {"OK": 118, "Quit": 262}[which]
        self.x.click(wid, left + 40, top + 691 + 12)

    def quit_from_scores(self):
        with self.step('Escape shows "High Scores"; "Quit" ends the game with status 0'):
            wid, geo = self.high_scores()
            self.scores_button(wid, geo, "Quit")
            self.game.ends_with_status_0()


# ------------------------------------------------------------ a test's main

def session_bus():
    """A D-Bus session bus of the test's own, as a desktop session has, named
    in the environment the games inherit; None where dbus-daemon is missing."""
    if not shutil.which("dbus-daemon"):
        return None
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    return bus


def main_in_x(argv, usage, executables, name, home_prefix, play, budget=None,
              keep_var="TM_E2E_KEEP", kept="screenshots in shots/, the game's output in game.log",
              ending=None):
    """The frame of a test script: checks that argv names that many
    executables, starts the X server and a home folder, then calls
    play(x, paths, home), which returns whether the test failed; a Failure
    out of it fails the test too. Keeps the home folder on a failure or when
    keep_var is set. ending follows "passed" or "FAILED" in the last line
    (the time taken by default). Returns the exit status."""
    paths = argv[1:]
    if len(paths) != executables or not all(os.access(p, os.X_OK) for p in paths):
        print(usage)
        return 2
    paths = [os.path.abspath(p) for p in paths]
    use_datacheck_beside(paths[0])
    if budget is not None:
        set_budget(float(os.environ.get("TM_E2E_BUDGET", str(budget))))
    t0 = time.monotonic()
    try:
        ensure_tools()
        server = XServer()
        server.__enter__()
    except Skip as e:
        log(f"SKIPPED: {e}; {name} needs an X server (Xvfb)")
        return SKIP
    except Failure as e:
        log(f"[FAIL] setting up: {e}")
        return 1
    home = new_home(home_prefix)
    log(f"Xvfb on {server.display}, home folder {home}")
    bus = session_bus()
    try:
        with X(server.display) as x:
            failed = play(x, paths, home)
    except Failure as e:
        log(f"[FAIL] {e}")
        failed = True
    finally:
        server.__exit__(None, None, None)
        end_process(bus)
    if failed or os.environ.get(keep_var):
        log(f"kept {home} ({kept})")
    else:
        shutil.rmtree(home, ignore_errors=True)
    if ending is None:
        ending = f" in {time.monotonic() - t0:.1f} s"
    log(f"{'FAILED' if failed else 'passed'}{ending}")
    return 1 if failed else 0
