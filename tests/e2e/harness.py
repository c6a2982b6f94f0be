"""The end-to-end tests' library: the one import of the test scripts, which
gathers the public names of the modules beside it, each with one job:

  e2ebase      Failure, Skip and SKIP, log, wait_for within the budget that
               set_budget sets, require_tools, end_process
  xserver      XServer, the Xvfb the tests play in, and its SCREEN_W x SCREEN_H
  xclient      X, one X client for input, windows and screenshots (libX11
               with XTest through ctypes), MapWatch, Shot, ensure_tools
  gameprocess  Game, one run of the game binary in its own home folder
  boardreader  Board, the board read off the screen; its colours;
               expected_class and board_mismatches against saved codes
  gamefiles    the game's data files and hero moves through its own code
               (tm_datacheck), new_home, and the saved games the tests start
               from (blank_board, caught_game, prepared_game, ...)
  session      Session, the moves a player makes in the game's windows; the
               windows' sizes; main_in_x, the frame of a test script

Only standard-library Python. Needs the Debian packages that scripts/deps.sh
installs: xvfb, libx11-6, libxtst6, x11-xkb-utils (setxkbmap, for the
layouts) and the sound tools of sound.py. A tool that is missing fails the
test with its name; nothing is installed from here.
"""
from boardreader import (COLUMNS, FRAME, ROBOT_PAINT, ROWS, Board, board_mismatches,
                         expected_class, trunc)
from e2ebase import (SKIP, Failure, Skip, end_process, fail_on, log, require_tools, set_budget,
                     wait_for)
from gamefiles import (COUNTERS, DIRECTIONS, blank_board, boxed_robot_game, caught_game, hero_move,
                       new_home, one_robot_counters, parse_saved_game, parse_score_file,
                       prepared_game, saved_game_lines, use_datacheck_beside)
from gameprocess import Game
from session import (FIRST_PAINT_SECONDS, HERO_REST_SECONDS, NAME_ENTRY_SIZE, SCORES_SIZE,
                     SIZE_KEYS, SIZES, SPEED_KEYS, START_SIZE, Session, main_in_x)
from xclient import (ALL_PLANES, CLIENT_MESSAGE, CURRENT_TIME, ERROR_HANDLER, IS_VIEWABLE,
                     MAP_NOTIFY, REVERT_TO_PARENT, SUBSTRUCTURE_NOTIFY_MASK, TAP_SECONDS, TOOLS,
                     Z_PIXMAP, MapWatch, Shot, X, XClientMessageEvent, XEvent, XImage,
                     XKeyboardState, XWindowAttributes, ensure_tools)
from xserver import SCREEN_H, SCREEN_W, XServer

__all__ = [
    # boardreader
    "COLUMNS", "FRAME", "ROBOT_PAINT", "ROWS", "Board", "board_mismatches", "expected_class",
    "trunc",
    # e2ebase
    "SKIP", "Failure", "Skip", "end_process", "fail_on", "log", "require_tools", "set_budget",
    "wait_for",
    # gamefiles
    "COUNTERS", "DIRECTIONS", "blank_board", "boxed_robot_game", "caught_game", "hero_move",
    "new_home", "one_robot_counters", "parse_saved_game", "parse_score_file", "prepared_game",
    "saved_game_lines", "use_datacheck_beside",
    # gameprocess
    "Game",
    # session
    "FIRST_PAINT_SECONDS", "HERO_REST_SECONDS", "NAME_ENTRY_SIZE", "SCORES_SIZE", "SIZE_KEYS",
    "SIZES", "SPEED_KEYS", "START_SIZE", "Session", "main_in_x",
    # xclient
    "ALL_PLANES", "CLIENT_MESSAGE", "CURRENT_TIME", "ERROR_HANDLER", "IS_VIEWABLE", "MAP_NOTIFY",
    "REVERT_TO_PARENT", "SUBSTRUCTURE_NOTIFY_MASK", "TAP_SECONDS", "TOOLS", "Z_PIXMAP",
    "MapWatch", "Shot", "X", "XClientMessageEvent", "XEvent", "XImage", "XKeyboardState",
    "XWindowAttributes", "ensure_tools",
    # xserver
    "SCREEN_H", "SCREEN_W", "XServer",
]
