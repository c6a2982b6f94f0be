"""The game's data files through its own code (tm_datacheck): saved-game and
score-file lines, hero moves; the saved games the tests start from, and a
fresh home folder for a test."""
import json
import os
import subprocess
import tempfile

from e2ebase import Failure

# The game's own readers and writer of its data files (tm_datacheck, built
# beside the game; TM_DATACHECK names another).
_datacheck = [os.environ.get("TM_DATACHECK")]

COUNTERS = ["monsactive", "lives", "totalmons", "monsleft", "currentscore", "timeleft",
            "exlives", "monstrapped"]


def use_datacheck_beside(binary):
    """Uses the tm_datacheck built beside the game binary, unless TM_DATACHECK
    names another."""
    if not _datacheck[0]:
        _datacheck[0] = os.path.join(os.path.dirname(binary), "tm_datacheck")


def _datacheck_run(mode, text):
    """tm_datacheck's output for the mode (an argument or a list of them)
    with text on its standard input."""
    path = _datacheck[0]
    args = [mode] if isinstance(mode, str) else mode
    if not path or not os.access(path, os.X_OK):
        raise Failure(f"no tm_datacheck at {path} (built with the game)")
    r = subprocess.run([path, *args], input=text.encode("utf-8", "surrogateescape"),
                       capture_output=True, timeout=20)
    if r.returncode != 0:
        raise Failure(f"tm_datacheck {' '.join(args)} failed: "
                      f"{r.stderr.decode(errors='replace').strip()}")
    return r.stdout.decode("utf-8")


def _lines_text(lines):
    return "".join(line + "\n" for line in lines)


def parse_saved_game(lines):
    """(codes[c][r], counters dict) of a saved-game file's lines, as the game reads them."""
    game = json.loads(_datacheck_run("--read-saved-game", _lines_text(lines)))
    counters = {name: game[name] for name in COUNTERS}
    counters["robots"] = [tuple(cell) for cell in game["robots"]]
    counters["hero"] = tuple(game["hero"])
    counters["playable"] = game["playable"]
    return game["space"], counters


def saved_game_lines(codes, counters):
    """The lines the game writes for this saved game."""
    game = {name: counters[name] for name in COUNTERS}
    game.update(space=codes, robots=[list(cell) for cell in counters["robots"]],
                hero=list(counters["hero"]))
    return _datacheck_run("--write-saved-game", json.dumps(game)).splitlines()


# ------------------------------------------------------------ hero moves

# The move keys and the directions tm_datacheck --move takes.
DIRECTIONS = {"z": "left", "x": "right", "slash": "down", "grave": "up"}


def hero_move(codes, hero, key):
    """The board and hero cell after one move of the hero on the move key,
    by the game's own code. Returns (codes, hero)."""
    board = json.dumps({"space": codes, "hero": list(hero)})
    out = json.loads(_datacheck_run(["--move", DIRECTIONS[key]], board))
    return out["space"], tuple(out["hero"])


def parse_score_file(lines):
    """([(name, score, date)] * 16, scale, speed) of the score file's lines, as
    the game reads them; a setting the game cannot use is None."""
    data = json.loads(_datacheck_run("--read-score-file", _lines_text(lines)))
    return [tuple(entry) for entry in data["table"]], data["scale"], data["speed"]


def new_home(prefix="tm-e2e-"):
    return tempfile.mkdtemp(prefix=prefix)


# ----------------------------------------------- saved games to start from

def blank_board():
    codes = [[3] * 15 for _ in range(17)]
    for c in range(1, 16):
        for r in range(1, 14):
            codes[c][r] = 0
    return codes


def one_robot_counters(robot, lives=3, score=0):
    """The counters of a saved level of one robot, on that cell, before it
    starts, with the hero on (7,6) and 100 s on the clock."""
    return dict(monsactive=0, lives=lives, totalmons=1, monsleft=1, currentscore=score,
                timeleft=100, exlives=0, monstrapped=0,
                robots=[robot, (0, 0), (0, 0), (0, 0)], hero=(7, 6))


def boxed_robot_game():
    """Robot 0 on (9,6) walled in by blocks on all eight sides: the hero on
    (7,6) pushes the block on (8,6) onto it, and no cell around it is free."""
    codes = blank_board()
    for c in (8, 9, 10):
        for r in (5, 6, 7):
            codes[c][r] = 1
    codes[9][6] = 4
    codes[7][6] = 2
    return codes, one_robot_counters((9, 6))


def caught_game():
    """The last life, 500 points, and robot 0 right of the hero."""
    codes = blank_board()
    for c, r in [(3, 3), (4, 3), (12, 10), (12, 11), (5, 9)]:
        codes[c][r] = 1
    codes[8][6] = 4
    codes[7][6] = 2
    return codes, one_robot_counters((8, 6), lives=1, score=500)


def prepared_game():
    """A board on which X pushes, Z steps, "/" bounces and "`" steps, with
    the one robot shut in the top-left corner by wall blocks."""
    codes = [[3] * 15 for _ in range(17)]
    for c in range(1, 16):
        for r in range(1, 14):
            codes[c][r] = 1 if (3 * c + 5 * r) % 7 < 3 else 0
    for c, r in [(2, 1), (1, 2), (2, 2), (8, 6)] + [(7, r) for r in range(7, 14)]:
        codes[c][r] = 1
    for c, r in [(9, 6), (7, 5), (7, 4)]:
        codes[c][r] = 0
    codes[1][1] = 4
    codes[7][6] = 2
    return codes, one_robot_counters((1, 1))
