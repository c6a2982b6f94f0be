"""Reading the game's board off the screen: the cells' classes, the frame,
and the looks a saved board's codes allow."""

FRAME = (0x60, 0x00, 0xF0)  # the board's frame colour
# A colour that only robot k's pictures show on the board (body paint; the
# halt pictures keep it): the red saucer and the green tank.
ROBOT_PAINT = {0: (0xFF, 0x3C, 0x3C), 1: (0x3C, 0xD8, 0x50)}

COLUMNS, ROWS = 17, 15


def trunc(v):
    return int(v)  # toward zero, and every value here is positive


class Board:
    """The board canvas of the game window at one scale, on the screen."""

    def __init__(self, scale, canvas_left, canvas_top):
        self.scale = scale
        self.left, self.top = canvas_left, canvas_top  # screen position of the canvas
        self.width = trunc(850 * scale)
        self.height = trunc(600 * scale)
        self.cw, self.ch = 50 * scale, 40 * scale
        self.xs = [0, trunc(50 * scale)]
        for _ in range(2, COLUMNS):
            self.xs.append(trunc(self.xs[-1] + 50 * scale))
        self.ys = [0, trunc(40 * scale)]
        for _ in range(2, ROWS):
            self.ys.append(trunc(self.ys[-1] + 40 * scale))

    def grab(self, x):
        # One pixel wider than 850 x scale at 1.25, where the canvas ends at the window edge.
        return x.grab(self.left, self.top, self.width, self.height)

    def cell_box(self, c, r):
        """The cell's picture rectangle on the canvas, one pixel in from its edges."""
        x0, y0 = self.xs[c], self.ys[r]
        return x0 + 1, y0 + 1, trunc(x0 + self.cw) - 1, trunc(y0 + self.ch) - 1

    def classify(self, shot, c, r):
        """"empty" (black), "wall" (a wall block) or "figure" (the hero or a robot)."""
        x0, y0, x1, y1 = self.cell_box(c, r)
        total = black = brick = 0
        for (red, green, blue) in shot.region(x0, y0, x1, y1, 2):
            total += 1
            if max(red, green, blue) < 24:
                black += 1
            elif red > 100 and red > green + 30 and red > blue + 30:
                brick += 1
        if black >= 0.99 * total:
            return "empty"
        if black < 0.05 * total and brick > 0.6 * total:
            return "wall"
        return "figure"

    def read(self, shot):
        """The interior cells as classes, {(c, r): class}."""
        return {(c, r): self.classify(shot, c, r)
                for c in range(1, COLUMNS - 1) for r in range(1, ROWS - 1)}

    def border_cells(self):
        return [(c, r) for c in range(COLUMNS) for r in range(ROWS)
                if c in (0, COLUMNS - 1) or r in (0, ROWS - 1)]

    def border_faults(self, shot):
        """Border cells with a sampled pixel that is not the frame colour."""
        s = self.scale
        faults = []
        for c, r in self.border_cells():
            # The frame's bands: column 0 ends at 49 x scale (the strip up to
            # column 1 stays black), column 16 starts at 800 x scale, the top
            # and bottom bands are 40 x scale high.
            if c == 0:
                x0, x1 = 0, trunc(49 * s)
            elif c == COLUMNS - 1:
                x0, x1 = trunc(800 * s) + 1, self.width
            else:
                x0, x1 = self.xs[c], trunc(self.xs[c] + self.cw)
            if r == 0:
                y0, y1 = 0, trunc(40 * s)
            elif r == ROWS - 1:
                y0, y1 = self.height - trunc(40 * s), self.height
            else:
                y0, y1 = self.ys[r], trunc(self.ys[r] + self.ch)
            for i in range(5):
                for j in range(5):
                    x = x0 + 2 + (x1 - x0 - 5) * i // 4
                    y = y0 + 2 + (y1 - y0 - 5) * j // 4
                    if shot.px(x, y) != FRAME:
                        faults.append(((c, r), (x, y), shot.px(x, y)))
                        break
                else:
                    continue
                break
        return faults

    def white_in_top_band(self, shot):
        """Count of near-white pixels on the frame's top band (the pause message)."""
        s = self.scale
        return sum(1 for p in shot.region(trunc(60 * s), 0, self.width, trunc(40 * s))
                   if min(p) > 200)


def expected_class(codes, c, r):
    """The classes a cell of this saved-board code may show: a robot's picture
    reaches 30 x scale pixels into the cell below it (all robots but robot 1)."""
    code = codes[c][r]
    if code == 1:
        return {"wall"}
    if code in (2, 4, 5, 6, 7):
        return {"figure"}
    if code == 0 and r > 1 and codes[c][r - 1] in (4, 6, 7):
        return {"empty", "figure"}
    return {"empty"}


def board_mismatches(board_classes, codes, loose_robots=False):
    """The cells whose look does not fit the codes. With loose_robots a robot
    may be between two cells: its cell and the empty cells around it may
    show either."""
    out = []
    robots = {(c, r) for c in range(COLUMNS) for r in range(ROWS) if codes[c][r] >= 4}
    for (c, r), seen in sorted(board_classes.items()):
        want = expected_class(codes, c, r)
        near = any((c + dc, r + dr) in robots for dc in (-1, 0, 1) for dr in (-1, 0, 1))
        if loose_robots and near and codes[c][r] in (0, 4, 5, 6, 7):
            want = {"empty", "figure"}
        if seen not in want:
            out.append(f"cell ({c},{r}) code {codes[c][r]} shows {seen}")
    return out
