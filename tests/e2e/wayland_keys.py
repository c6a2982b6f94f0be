#!/usr/bin/env python3
"""The game's keys under a Wayland compositor (sway, headless), natively and
through the compositor's X server, with key events from a virtual keyboard
that sends evdev key codes under a standard keymap, as a real keyboard does:

  1. native, on the us, de and fr layouts: the keys at the places of Z, X,
     "/" and the key left of 1 move the hero left, right, down and up; the
     key that types "z" (de, fr) moves nothing;
  2. native: a move key held 0.7 to 0.9 s gives no step after it came up;
  3. natively and through X: with the statistics window on (Ctrl+Alt+S),
     60 ms taps of Space on the pause screen resume the game and taps of S
     save it, at least 9 of 10 each, made while the statistics window has
     the keyboard.

    wayland_keys.py <tarrowmead binary> <tm_vkbd binary>

Exit status 0 passed, 1 failed, 77 skipped (the compositor cannot start here).
Set TM_E2E_KEEP=1 to keep the home folder.
"""
import contextlib
import os
import random
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (SKIP, START_SIZE, Board, Failure, Skip, board_mismatches,  # noqa: E402
                     fail_on, log, new_home, saved_game_lines, set_budget,
                     use_datacheck_beside, wait_for)
from keys import Keys, KeyTracedGame, row_game  # noqa: E402
from wayland import Desktop, Keyboard, Sway  # noqa: E402

# Of 10 taps on the pause screen, at least this many must work.
TAPS, TAPS_NEEDED = 10, 9
STATS_TITLE = "Untitled"


class SwayGame(KeyTracedGame):
    """The game as a client of the session: native Wayland, or X through Xwayland."""

    def __init__(self, binary, sway, home, native):
        super().__init__(binary, sway, home)
        self.native = native

    def env(self):
        env = super().env()
        env.update(WAYLAND_DISPLAY=self.x.socket(), DISPLAY=self.x.display,
                   QT_QPA_PLATFORM="wayland" if self.native else "xcb")
        return env

    def start(self):
        env = self.env()
        self.x.chown(self.home)
        self.log = open(os.path.join(self.home, "game.log"), "ab")
        self.started = time.monotonic()
        self.proc = self.x.popen([self.binary], env=env, stdin=subprocess.DEVNULL,
                                 stdout=self.log, stderr=self.log, cwd=self.home)
        return self


class WaylandKeys(Keys):
    def __init__(self, sway, keyboard, binary, home):
        super().__init__(Desktop(sway, keyboard), binary, home)
        self.sway, self.keyboard = sway, keyboard
        self.native = True

    def snapshot(self, label):
        path = os.path.join(self.shots, f"{time.strftime('%H%M%S')}-{label}.ppm")
        try:
            with open(path, "wb") as f:
                f.write(self.sway.screenshot_ppm(0, 0, self.sway.width, self.sway.height))
        except (Failure, OSError):
            return "(no screenshot)"
        return path

    def window(self, width, height=None):
        return next((w for w in self.sway.windows() if w["width"] == width and
                     (height is None or w["height"] == height)), None)

    def open_saved(self, codes, counters, scale=1.0):
        """Starts the game and loads this saved game (Escape in the start window)."""
        if self.game:
            self.game.stop()
        self.write_saved_game(saved_game_lines(codes, counters))
        self.game = SwayGame(self.binary, self.sway, self.home, self.native).start()
        wait_for("the start window, focused", lambda: (self.window(*START_SIZE) or {}).get(
            "focused"), timeout=15)
        time.sleep(0.2)
        self.x.key("Home")  # the small size: Slider1 has the keyboard
        self.x.key("Escape")
        game = wait_for("the game window", lambda: self.window(988), timeout=15)
        # The compositor places the window again once it has its final size.
        settled = [None]

        def settled_at():
            before, settled[0] = settled[0], self.window(988)
            return before == settled[0] and settled[0]
        game = wait_for("the game window to settle", settled_at, timeout=5, interval=0.3)
        self.board = Board(1.0, game["left"] + 138, game["top"] + game["height"] - 600)
        self.board_painted()
        time.sleep(0.3)

    # ------------------------------------------------------------- runs

    def run_layouts(self):
        log("-- run 1: the move keys by their place on the us, de and fr layouts")
        for layout, letter_z in [("us", None), ("de", "y"), ("fr", "w")]:
            self.keyboard.layout(layout)
            codes, counters = row_game()
            hero = counters["hero"]
            self.open_saved(codes, counters)
            for key, what in [("grave", "the key left of 1 moves up"),
                              ("z", "the key at the place of Z moves left"),
                              ("slash", 'the key at the place of "/" moves down'),
                              ("x", "the key at the place of X moves right")]:
                with self.step(f"{layout}: {what}"):
                    codes, hero = self.tap_moves_again(key, codes, hero)
            if letter_z:
                with self.step(f'{layout}: the key that types "z" moves nothing'):
                    self.tap(letter_z)
                    time.sleep(0.4)
                    fail_on(board_mismatches(self.read_board(), codes))
            self.game.stop()
            self.game = None
        self.keyboard.layout("us")

    def tap(self, key, ms=70):
        t0 = time.monotonic()
        super().tap(key, ms)
        self.tap_seconds = time.monotonic() - t0

    def tap_moves_again(self, key, codes, hero):
        """tap_moves, tried again from where the hero stands when the busy
        machine held the test up mid-tap long enough for a second step."""
        for attempt in range(3):
            try:
                return self.tap_moves(key, key, codes, hero)
            except Failure:
                if self.tap_seconds < 0.1 or attempt == 2:
                    raise
                log(f"       the tap lasted {self.tap_seconds * 1000:.0f} ms on this busy machine: "
                    "again from where the hero stands")
                time.sleep(0.5)
                codes, hero = self.hero_moved_to(codes)

    def hero_moved_to(self, codes):
        """The board with the hero where the screen shows him (the robot stays
        shut in its corner), and his cell."""
        figures = [cell for cell, what in self.read_board().items()
                   if what == "figure" and cell != (1, 1)]
        if len(figures) != 1:
            raise Failure(f"the hero is not on one cell: {figures}")
        moved = [[0 if code == 2 else code for code in column] for column in codes]
        moved[figures[0][0]][figures[0][1]] = 2
        return moved, figures[0]

    def run_held(self):
        log("-- run 2: held keys give no step after release")
        self.open_row_game()
        rnd = random.Random(int(os.environ.get("TM_KEYS_SEED", "17")))
        with self.step("a move key held 0.7 to 0.9 s: no step after it came up, 6 holds"):
            judged = after = 0
            for i in range(6):
                steps = self.hold_and_count(("x", "z")[i % 2], rnd.uniform(0.7, 0.9), rnd)
                if steps is not None:
                    judged, after = judged + 1, after + steps
            log(f"       {after} steps after release in {judged} holds judged")
            fail_on(([f"{after} steps after release"] if after else []) +
                    ([f"only {judged} of 6 holds let go in time to judge"] if judged < 4 else []))
        self.game.stop()
        self.game = None

    def run_stats_taps(self):
        way = "natively" if self.native else "through X (Xwayland)"
        log(f"-- run 3: taps on the pause screen with the statistics window on, {way}")
        self.open_row_game()
        with self.step("Ctrl+Alt+S opens the statistics window"):
            for key in ("Control_L", "Alt_L", "s"):
                self.down(key)
            time.sleep(0.2)
            for key in ("s", "Alt_L", "Control_L"):
                self.up(key)
            # It opens at the first robot tick, 2 s after the robots were placed.
            stats = wait_for("the statistics window", self.stats_window, timeout=5)
            time.sleep(0.3)
            focused = (self.sway.focused() or {}).get("name")
            log(f"       the compositor gave the keyboard to the "
                f"{'statistics' if focused == STATS_TITLE else 'game'} window ({stats['shell']})")
        # Every tap goes to the statistics window: the case where the
        # desktop, not the game, decides who has the keyboard.
        self.stats_focused()
        self.pause_by_tap()
        resumed = saved = 0
        with self.step(f"{TAPS} taps of Space for 60 ms on the pause screen resume the game, "
                       f"at least {TAPS_NEEDED}"):
            for _ in range(TAPS):
                if not self.paused():
                    raise Failure("the game is not on the pause screen before a tap")
                self.stats_focused()
                self.tap("space", 60)
                if self.moves_off_pause(1.0):
                    resumed += 1
                    time.sleep(0.3)
                    for _ in range(3):  # back to the pause screen for the next tap
                        self.tap("space", 120)
                        if self.moves_off_pause(1.0, want=True):
                            break
                time.sleep(0.35)
            log(f"       Space: {resumed} of {TAPS} taps resumed the game ({way})")
            if resumed < TAPS_NEEDED:
                raise Failure(f"only {resumed} of {TAPS} taps of Space resumed the game")
        with self.step(f"{TAPS} taps of S for 60 ms on the pause screen save the game, "
                       f"at least {TAPS_NEEDED}"):
            path = self.game.file("mygame.txt")
            for _ in range(TAPS):
                if not self.paused():
                    raise Failure("the game is not on the pause screen before a tap")
                with contextlib.suppress(FileNotFoundError):
                    os.remove(path)
                self.stats_focused()
                self.tap("s", 60)
                if self.moves_off_pause(1.0, check=lambda: os.path.exists(path)):
                    saved += 1
                    self.close_box()
                time.sleep(0.35)
            log(f"       S: {saved} of {TAPS} taps saved the game ({way})")
            if saved < TAPS_NEEDED:
                raise Failure(f"only {saved} of {TAPS} taps of S saved the game")
        self.game.stop()
        self.game = None

    def stats_focused(self):
        """Gives the statistics window the keyboard, as a click on it would."""
        if (self.sway.focused() or {}).get("name") != STATS_TITLE:
            self.sway.msg(f'[title="^{STATS_TITLE}$"] focus')
            wait_for("the statistics window to have the keyboard", lambda: (
                self.sway.focused() or {}).get("name") == STATS_TITLE, timeout=3)
            time.sleep(0.1)

    def stats_window(self):
        return next((w for w in self.sway.windows() if w["name"] == STATS_TITLE), None)

    def moves_off_pause(self, within, want=False, check=None):
        """Waits for the pause screen to go (or, with want, to come), or for
        check to come true; returns whether it did."""
        check = check or (lambda: self.paused() == want)
        end = time.monotonic() + within
        while time.monotonic() < end:
            if check():
                return True
            time.sleep(0.03)
        return False

    def close_box(self):
        """Return closes the message box "Your game is saved"."""
        box = wait_for("the message box", lambda: next((
            w for w in self.sway.windows() if w["width"] != 988 and w["name"] != STATS_TITLE),
            None), timeout=3)
        wait_for("the message box to take the keyboard",
                 lambda: (self.sway.focused() or {}).get("width") == box["width"], timeout=3)
        self.x.key("Return")
        wait_for("the message box to close", lambda: not any(
            w["width"] == box["width"] for w in self.sway.windows()), timeout=3)
        time.sleep(0.2)


def main(argv):
    paths = argv[1:]
    if len(paths) != 2 or not all(os.access(p, os.X_OK) for p in paths):
        print(__doc__)
        return 2
    binary, vkbd = (os.path.abspath(p) for p in paths)
    use_datacheck_beside(binary)
    set_budget(float(os.environ.get("TM_E2E_BUDGET", "420")))
    t0 = time.monotonic()
    try:
        sway = Sway().__enter__()
    except Skip as e:
        log(f"SKIPPED: {e}; the Wayland key test needs a compositor")
        return SKIP
    except Failure as e:
        log(f"[FAIL] setting up: {e}")
        return 1
    home = new_home("tm-wayland-")
    log(f"sway on {sway.socket()}, its X server on {sway.display}, home folder {home}")
    keyboard = None
    try:
        keyboard = Keyboard(sway, vkbd)
        session = WaylandKeys(sway, keyboard, binary, home)

        def through_x():
            session.native = False
            session.run_stats_taps()
        runs = [session.run_layouts, session.run_held, session.run_stats_taps, through_x]
        only = os.environ.get("TM_KEYS_RUNS")
        if only:
            runs = [r for r in runs if r.__name__ in only.split(",")]
        failed = session.play(runs, independent=True)
    except Failure as e:
        log(f"[FAIL] {e}")
        failed = True
    finally:
        if keyboard:
            keyboard.close()
        sway.__exit__(None, None, None)
    if failed or os.environ.get("TM_E2E_KEEP"):
        log(f"kept {home} (the game's output in game.log)")
    else:
        shutil.rmtree(home, ignore_errors=True)
    log(f"{'FAILED' if failed else 'passed'} in {time.monotonic() - t0:.1f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
