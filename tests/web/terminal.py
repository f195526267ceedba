"""The native converter on a pseudo terminal, and a small terminal that plays
its bytes: cursor addressing, colours, erase, CR and LF, UTF-8, the pending
wrap of a real terminal, and rows that scroll off the top kept above the
screen. The result is what a user of a terminal sees, cell by cell."""
import fcntl
import os
import pty
import select
import struct
import termios
import tty

DEFAULT = -1
# ANSI colour order (red before blue) to PC colour indices.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


class Terminal:
    def __init__(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.colour = DEFAULT
        self.history = []
        self.screen = [self.blank_row(DEFAULT) for _ in range(rows)]
        self.column, self.row = 1, 1
        self.pending_wrap = False
        self.faults = []

    def blank_row(self, colour):
        return [[" ", colour] for _ in range(self.columns)]

    def line_feed(self):
        if self.row < self.rows:
            self.row += 1
            return
        self.history.append(self.screen.pop(0))
        self.screen.append(self.blank_row(self.colour))

    def print(self, character):
        if self.pending_wrap:
            self.column = 1
            self.line_feed()
            self.pending_wrap = False
        self.screen[self.row - 1][self.column - 1] = [character, self.colour]
        if self.column == self.columns:
            self.pending_wrap = True
        else:
            self.column += 1

    def graphics(self, parameters):
        for p in parameters or [0]:
            if p in (0, 39):
                self.colour = DEFAULT
            elif 30 <= p <= 37:
                self.colour = ANSI_TO_PC[p - 30]
            elif 90 <= p <= 97:
                self.colour = ANSI_TO_PC[p - 90] + 8
            else:
                self.faults.append(f"SGR {p}")

    def control(self, parameters, final):
        def at(i):
            return parameters[i] if i < len(parameters) and parameters[i] > 0 else 1
        if final == "m":
            self.graphics(parameters)
        elif final == "H":
            self.row, self.column = min(at(0), self.rows), min(at(1), self.columns)
            self.pending_wrap = False
        elif final == "J" and parameters == [2]:
            self.screen = [self.blank_row(self.colour) for _ in range(self.rows)]
        else:
            self.faults.append(f"sequence {final}")

    def play(self, data):
        text = data.decode("utf-8", errors="replace")
        i = 0
        while i < len(text):
            c = text[i]
            if c == "\x1b":
                if i + 1 >= len(text) or text[i + 1] != "[":
                    self.faults.append("ESC without [")
                    i += 1
                    continue
                j = i + 2
                while j < len(text) and (text[j].isdigit() or text[j] == ";"):
                    j += 1
                if j == len(text):
                    self.faults.append("unfinished sequence")
                    break
                body = text[i + 2:j]
                self.control([int(p) if p else 0 for p in body.split(";")] if body else [], text[j])
                i = j + 1
            elif c == "\r":
                self.column, self.pending_wrap = 1, False
                i += 1
            elif c == "\n":
                self.line_feed()
                self.pending_wrap = False
                i += 1
            elif ord(c) < 0x20 or c == "\x7f":
                self.faults.append(f"control {ord(c)}")
                i += 1
            else:
                self.print(c)
                i += 1

    def cells(self):
        """Every row, scrolled-off ones first, as (characters, colours)."""
        return [("".join(cell[0] for cell in row), [cell[1] for cell in row]) for row in self.history + self.screen]


def run_on_terminal(binary, folder, arguments, columns=80, rows=25, environment=None):
    """Runs the converter in folder on a raw pseudo terminal of that size, with
    environment added to this one's, and returns its exit status and every
    byte it wrote."""
    pid, fd = pty.fork()
    if pid == 0:
        tty.setraw(0)
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        os.chdir(folder)
        os.execve(binary, [binary] + list(arguments), {**os.environ, **(environment or {})})
    output = b""
    while True:
        ready, _, _ = select.select([fd], [], [], 120)
        if not ready:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        output += chunk
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), output
