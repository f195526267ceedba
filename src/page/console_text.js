// The console's text: an 80 x 25 grid of cells in the 16 PC text colours,
// kept as the converter's console tells its renderer (begin, clear,
// setColour, moveTo, putCharacters, endRow: include/renderer.h), with the
// rows that scroll off the top kept above the screen up to a scrollback, as
// a terminal keeps them, the oldest let go beyond it. A cell's colour is -1
// until the program sets one. A row that scrolled off never changes again,
// so it is kept in a compact form: its text and its runs of one colour.
// Rows are numbered from the first since begin, so that a row keeps its
// number as it scrolls; what shows them (grid.js) asks which rows changed.

// A run of 1,000 files (a row each) stays whole above the screen; a row kept
// costs the page about 150 bytes.
export const SCROLLBACK = 2000;

function blankRow(columns, colour) {
  return {characters: new Array(columns).fill(" "), colours: new Array(columns).fill(colour)};
}

// A row's cells as {text, runs}: its text without the blanks at its end, and
// its runs of one colour as two characters each, the colour + 1 and the
// run's length in the text's code units. Both are flat strings: a string
// built by += or cut by replace would keep its parts.
function compact({characters, colours}) {
  const runs = [];
  let length = 0;
  for (let i = 0; i < characters.length; ++i) {
    length += characters[i].length;
    if (colours[i + 1] === colours[i]) continue;
    runs.push(colours[i] + 1, length);
    length = 0;
  }
  let end = characters.length;
  while (end > 0 && characters[end - 1] === " ") end -= 1;
  return {text: characters.slice(0, end).join(""), runs: String.fromCharCode(...runs)};
}

export function createConsoleText({scrollback = SCROLLBACK} = {}) {
  // history: the rows above the screen, oldest first, as compact rows;
  // dropped: the rows let go before them since begin (history[0]'s number);
  // changed: the numbers of the rows changed since the view last asked;
  // begun: how many times the console began afresh, so that a view starts
  // again; the others as reset sets them.
  const text = {begun: 0};

  const scrolled = () => text.dropped + text.history.length;
  const changedRow = (index) => text.changed.add(scrolled() + index);

  function reset(columns, rows) {
    Object.assign(text, {columns, rows, history: [], dropped: 0, screen: [], column: 1, row: 1, colour: -1,
      changed: new Set(), begun: text.begun + 1});
    for (let i = 0; i < rows; ++i) {
      text.screen.push(blankRow(columns, -1));
      changedRow(i);
    }
  }

  function putCharacters(characters) {
    const row = text.screen[text.row - 1];
    for (const character of characters) {
      if (text.column > text.columns) break;
      row.characters[text.column - 1] = character;
      row.colours[text.column - 1] = text.colour;
      text.column += 1;
    }
    changedRow(text.row - 1);
  }

  // The top row goes above the screen in its compact form; the oldest
  // beyond the scrollback go.
  function endRow() {
    text.column = 1;
    if (text.row < text.rows) {
      text.row += 1;
      return;
    }
    text.history.push(compact(text.screen.shift()));
    if (text.history.length > scrollback) {
      text.history.shift();
      text.dropped += 1;
    }
    text.screen.push(blankRow(text.columns, text.colour));
    changedRow(text.rows - 1);
  }

  const operations = {
    begin: reset,
    clear() {
      text.screen.forEach((row, i) => {
        row.characters.fill(" ");
        row.colours.fill(text.colour);
        changedRow(i);
      });
      text.column = 1;
      text.row = 1;
    },
    setColour(colour) {
      text.colour = colour;
    },
    moveTo(column, row) {
      text.column = column;
      text.row = row;
    },
    putCharacters,
    endRow,
  };

  reset(80, 25);
  return {
    // ops: [name, ...values] each; a name the console does not know is a fault.
    apply(ops) {
      for (const [name, ...values] of ops) {
        if (!Object.hasOwn(operations, name)) throw new Error(`the console has no operation "${name}"`);
        operations[name](...values);
      }
    },
    reset: () => reset(text.columns, text.rows),
    // The text of every row kept, scrolled-off ones first, without the blanks at its end.
    lines: () => [
      ...text.history.map((row) => row.text.trimEnd()),
      ...text.screen.map((row) => row.characters.join("").trimEnd()),
    ],
    rows: () => text.rows,
    begun: () => text.begun,
    // The numbers of the rows let go, of those scrolled above the screen,
    // and of the first row on the screen.
    dropped: () => text.dropped,
    scrolled,
    // Row number's {text, runs}, or undefined when it was let go.
    row(number) {
      const index = number - scrolled();
      return index < 0 ? text.history[number - text.dropped] : compact(text.screen[index]);
    },
    // The numbers of the rows changed since the last call, rows let go among them.
    takeChanged() {
      const changed = text.changed;
      text.changed = new Set();
      return changed;
    },
  };
}
