// The page's console: an 80 x 25 grid of cells in the 16 PC text colours,
// kept as the converter's console tells its renderer (begin, clear,
// setColour, moveTo, putCharacters, endRow: include/renderer.h), with the
// rows that scroll off the top kept above the screen up to a scrollback, as
// a terminal keeps them, the oldest let go beyond it. Each row is shown as
// one element whose spans carry a colour each; a cell's colour is -1 until
// the program sets one. A row that scrolled off never changes again, so it
// is kept only as its element (as its runs of one colour until it is drawn).
// The rows lie in blocks of BLOCK_ROWS, which the page's style lets the
// browser skip while out of view, so that a frame lays out and paints the
// few rows in view and those that changed, not every row kept.

// A run of 1,000 files (a row each) stays whole above the screen; a row
// kept costs the page about 2 KB (its dozen spans), 4 MB for all of them.
export const SCROLLBACK = 2000;
const BLOCK_ROWS = 100;

function blankRow(columns, colour) {
  return {characters: new Array(columns).fill(" "), colours: new Array(columns).fill(colour), element: null};
}

// A screen row's cells as [colour, text] runs of one colour each.
function runsOf({characters, colours}) {
  const runs = [];
  let start = 0;
  for (let i = 1; i <= characters.length; ++i) {
    if (i < characters.length && colours[i] === colours[start]) continue;
    runs.push([colours[start], characters.slice(start, i).join("")]);
    start = i;
  }
  return runs;
}

const textOf = (runs) => runs.map(([, text]) => text).join("");

export function createGrid(container, {scrollback = SCROLLBACK} = {}) {
  const document = container.ownerDocument;
  const part = () => document.createElement("div");
  // history: the rows above the screen, oldest first, as {element, runs};
  // undrawn: those of them with runs still to draw, in the same order.
  const grid = {columns: 80, rows: 25, history: [], undrawn: [], screen: [], column: 1, row: 1, colour: -1,
    dirty: new Set()};

  function reset(columns, rows) {
    container.replaceChildren();
    Object.assign(grid, {columns, rows, history: [], undrawn: [], screen: [], column: 1, row: 1, colour: -1});
    for (let i = 0; i < rows; ++i) grid.screen.push(blankRow(columns, -1));
    grid.dirty = new Set(grid.screen);
  }

  function blankScreen() {
    for (const row of grid.screen) {
      row.characters.fill(" ");
      row.colours.fill(grid.colour);
      grid.dirty.add(row);
    }
  }

  function putCharacters(text) {
    const row = grid.screen[grid.row - 1];
    for (const character of text) {
      if (grid.column > grid.columns) break;
      row.characters[grid.column - 1] = character;
      row.colours[grid.column - 1] = grid.colour;
      grid.column += 1;
    }
    grid.dirty.add(row);
  }

  // The top row goes above the screen as its element, with its runs while
  // it has changed since it was drawn; the oldest beyond the scrollback go.
  function scrollUp() {
    const row = grid.screen.shift();
    const kept = {element: row.element, runs: null};
    if (grid.dirty.delete(row)) {
      kept.runs = runsOf(row);
      grid.undrawn.push(kept);
    }
    grid.history.push(kept);
    if (grid.history.length > scrollback) {
      const gone = grid.history.shift();
      if (gone.element) letGo(gone.element);
      if (grid.undrawn[0] === gone) grid.undrawn.shift();
    }
  }

  function endRow() {
    grid.column = 1;
    if (grid.row < grid.rows) {
      grid.row += 1;
      return;
    }
    scrollUp();
    const row = blankRow(grid.columns, grid.colour);
    grid.screen.push(row);
    grid.dirty.add(row);
  }

  const operations = {
    begin: reset,
    clear() {
      blankScreen();
      grid.column = 1;
      grid.row = 1;
    },
    setColour(colour) {
      grid.colour = colour;
    },
    moveTo(column, row) {
      grid.column = column;
      grid.row = row;
    },
    putCharacters,
    endRow,
  };

  function place(element) {
    let block = container.lastElementChild;
    if (!block || block.children.length === BLOCK_ROWS) {
      block = part();
      block.className = "block";
      container.append(block);
    }
    block.append(element);
  }

  function letGo(element) {
    const block = element.parentElement;
    element.remove();
    if (block.children.length === 0) block.remove();
  }

  // A row new to the page comes below all others: rows only ever scroll up,
  // and render draws them in order.
  function draw(row, runs) {
    if (!row.element) {
      row.element = part();
      row.element.className = "row";
      place(row.element);
    }
    row.element.replaceChildren(...runs.map(([colour, text]) => {
      const span = document.createElement("span");
      span.className = colour < 0 ? "cd" : `c${colour}`;
      span.textContent = text;
      return span;
    }));
  }

  // Only the rows that changed are drawn again.
  function render() {
    if (grid.dirty.size === 0 && grid.undrawn.length === 0) return;
    for (const row of grid.undrawn) {
      draw(row, row.runs);
      row.runs = null;
    }
    grid.undrawn = [];
    for (const row of grid.screen) if (grid.dirty.has(row)) draw(row, runsOf(row));
    grid.dirty.clear();
    container.scrollTop = container.scrollHeight;
  }

  reset(80, 25);
  render();
  return {
    apply(ops) {
      for (const [name, ...values] of ops) operations[name](...values);
    },
    render,
    reset: () => reset(grid.columns, grid.rows),
    // The text of every row kept, scrolled-off ones first, without the blanks at its end.
    lines: () => [
      ...grid.history.map(({element, runs}) => (runs ? textOf(runs) : element.textContent).trimEnd()),
      ...grid.screen.map((row) => row.characters.join("").trimEnd()),
    ],
  };
}
