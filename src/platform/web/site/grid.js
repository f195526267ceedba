// The page's console: an 80 x 25 grid of cells in the 16 PC text colours,
// kept as the converter's console tells its renderer (begin, clear,
// setColour, moveTo, putCharacters, endRow: include/renderer.h), with the
// rows that scroll off the top kept above the screen, as a terminal keeps
// them. Each row is shown as one element whose spans carry a colour each; a
// cell's colour is -1 until the program sets one.

function blankRow(columns, colour) {
  return {characters: new Array(columns).fill(" "), colours: new Array(columns).fill(colour), element: null};
}

export function createGrid(container) {
  const grid = {columns: 80, rows: 25, history: [], screen: [], column: 1, row: 1, colour: -1, dirty: new Set()};

  function reset(columns, rows) {
    for (const row of [...grid.history, ...grid.screen]) row.element?.remove();
    Object.assign(grid, {columns, rows, history: [], screen: [], column: 1, row: 1, colour: -1});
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

  function endRow() {
    grid.column = 1;
    if (grid.row < grid.rows) {
      grid.row += 1;
      return;
    }
    grid.history.push(grid.screen.shift());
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

  // A row new to the page comes below all others, as rows only ever scroll up.
  function renderRow(row) {
    if (!row.element) {
      row.element = container.ownerDocument.createElement("div");
      container.append(row.element);
    }
    row.element.className = "row";
    row.element.replaceChildren();
    let start = 0;
    for (let i = 1; i <= row.characters.length; ++i) {
      if (i < row.characters.length && row.colours[i] === row.colours[start]) continue;
      const span = container.ownerDocument.createElement("span");
      span.className = row.colours[start] < 0 ? "cd" : `c${row.colours[start]}`;
      span.textContent = row.characters.slice(start, i).join("");
      row.element.append(span);
      start = i;
    }
  }

  // Only the rows that changed are drawn again.
  function render() {
    if (grid.dirty.size === 0) return;
    for (const row of grid.dirty) renderRow(row);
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
    // The text of every row, scrolled-off ones first, without the blanks at its end.
    lines: () => [...grid.history, ...grid.screen].map((row) => row.characters.join("").trimEnd()),
  };
}
