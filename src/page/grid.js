// The page's console: an 80 x 25 grid of cells in the 16 PC text colours,
// kept as the converter's console tells its renderer (begin, clear,
// setColour, moveTo, putCharacters, endRow: include/renderer.h), with the
// rows that scroll off the top kept above the screen up to a scrollback, as
// a terminal keeps them, the oldest let go beyond it. Each row is shown as
// one element whose spans carry a colour each; a cell's colour is -1 until
// the program sets one. A row that scrolled off never changes again, so it
// is kept in a compact form: its text and its runs of one colour.
// The rows lie in blocks of BLOCK_ROWS, each as tall as its rows whether
// they are drawn or not. Only the blocks of the screen and those in view
// (or nearly: an observer tells) hold their rows' elements; the others are
// empty, so that the page holds a few hundred rows' elements, however many
// rows are kept, and lays out and paints the few rows in view.

// A run of 1,000 files (a row each) stays whole above the screen; a row kept
// costs the page about 150 bytes, a row drawn about 2 KB (its dozen spans).
export const SCROLLBACK = 2000;
const BLOCK_ROWS = 100;

function blankRow(columns, colour) {
  return {characters: new Array(columns).fill(" "), colours: new Array(columns).fill(colour), element: null};
}

// A row's cells as {text, runs, element}: its text without the blanks at
// its end, and its runs of one colour as two characters each, the colour + 1
// and the run's length in the text's code units. Both are flat strings: a
// string built by += or cut by replace would keep its parts.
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
  return {text: characters.slice(0, end).join(""), runs: String.fromCharCode(...runs), element: null};
}

export function createGrid(container, {scrollback = SCROLLBACK} = {}) {
  const document = container.ownerDocument;
  const part = () => document.createElement("div");
  // A block is in view when it comes within a screenful of the screen's
  // box, so that the rows are drawn before they are scrolled to.
  const observer = new document.defaultView.IntersectionObserver(seen, {root: container, rootMargin: "100% 0px"});
  // history: the rows above the screen, oldest first, as compact rows;
  // dropped: the rows let go before them since begin (history[0]'s number);
  // undrawn: the numbers of the rows that scrolled off since the last render
  // and changed since they were drawn;
  // blocks: {number, element, shown, inView, size} in order, block n
  // holding the rows numbered n * BLOCK_ROWS on, the screen's rows too.
  const grid = {columns: 80, rows: 25, history: [], dropped: 0, undrawn: [], blocks: [], screen: [],
    column: 1, row: 1, colour: -1, dirty: new Set()};

  function reset(columns, rows) {
    observer.disconnect();
    container.replaceChildren();
    Object.assign(grid, {columns, rows, history: [], dropped: 0, undrawn: [], blocks: [], screen: [],
      column: 1, row: 1, colour: -1});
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

  const scrolled = () => grid.dropped + grid.history.length;
  const blockOf = (number) => grid.blocks[Math.floor(number / BLOCK_ROWS) - grid.blocks[0]?.number];

  // The top row goes above the screen in its compact form, with its element
  // and to be drawn again if it changed since it was drawn; the oldest beyond
  // the scrollback go.
  function scrollUp() {
    const row = grid.screen.shift();
    const kept = compact(row);
    kept.element = row.element;
    if (grid.dirty.delete(row)) grid.undrawn.push(scrolled());
    grid.history.push(kept);
    if (grid.history.length > scrollback) letGo();
  }

  function letGo() {
    grid.history.shift().element?.remove();
    grid.dropped += 1;
    const first = grid.blocks[0];
    if (first && (first.number + 1) * BLOCK_ROWS <= grid.dropped) {
      observer.unobserve(first.element);
      first.element.remove();
      grid.blocks.shift();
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

  // A row's element, numbered, its spans drawn from its compact form; a row
  // new to its block comes below the others, as rows are drawn in order.
  function draw({text, runs}, element, number, block) {
    if (!element) {
      element = part();
      element.className = "row";
      element.dataset.row = number;
      block.element.append(element);
    }
    const spans = [];
    for (let i = 0, at = 0; i < runs.length; i += 2) {
      const colour = runs.charCodeAt(i) - 1;
      const length = runs.charCodeAt(i + 1);
      const span = document.createElement("span");
      span.className = colour < 0 ? "cd" : `c${colour}`;
      span.textContent = text.slice(at, at + length).padEnd(length);
      spans.push(span);
      at += length;
    }
    element.replaceChildren(...spans);
    return element;
  }

  const drawKept = (row, number, block) => {
    row.element = draw(row, row.element, number, block);
  };

  // The rows of a block that are above the screen, by number.
  function* keptRows(block) {
    const start = Math.max(block.number * BLOCK_ROWS, grid.dropped);
    const end = Math.min((block.number + 1) * BLOCK_ROWS, scrolled());
    for (let number = start; number < end; ++number) {
      yield [grid.history[number - grid.dropped], number];
    }
  }

  const aboveScreen = (block) => (block.number + 1) * BLOCK_ROWS <= scrolled();

  function unfold(block) {
    if (block.shown) return;
    block.shown = true;
    for (const [row, number] of keptRows(block)) drawKept(row, number, block);
  }

  // Only a block above the screen lets its elements go, and not while the
  // user has some of its text selected.
  function fold(block) {
    if (!block.shown || !aboveScreen(block) || document.getSelection?.()?.containsNode(block.element, true)) return;
    block.shown = false;
    for (const [row] of keptRows(block)) row.element = null;
    block.element.replaceChildren();
  }

  function seen(entries) {
    for (const {target, isIntersecting} of entries) {
      const block = grid.blocks.find(({element}) => element === target);
      if (!block) continue;
      block.inView = isIntersecting;
      if (isIntersecting) unfold(block);
      else fold(block);
    }
  }

  // A block for every row kept; those long above the screen begin empty,
  // those near it drawn, until the observer tells where each stands.
  function addBlocks() {
    const last = Math.floor((scrolled() + grid.rows - 1) / BLOCK_ROWS);
    const screenBlock = Math.floor(scrolled() / BLOCK_ROWS);
    for (let number = (grid.blocks.at(-1)?.number ?? Math.floor(grid.dropped / BLOCK_ROWS) - 1) + 1;
      number <= last; ++number) {
      const block = {number, element: part(), shown: false, inView: number >= screenBlock - 1, size: 0};
      block.element.className = "block";
      container.append(block.element);
      grid.blocks.push(block);
      observer.observe(block.element);
      if (block.inView) unfold(block);
    }
  }

  // Each block as tall as its rows kept, drawn or not.
  function size(block) {
    const rows = Math.min((block.number + 1) * BLOCK_ROWS, scrolled() + grid.rows) -
        Math.max(block.number * BLOCK_ROWS, grid.dropped);
    if (rows === block.size) return;
    block.size = rows;
    block.element.style.setProperty("--rows", rows);
  }

  // Only the rows that changed are drawn again.
  function render() {
    if (grid.dirty.size === 0 && grid.undrawn.length === 0) return;
    for (const number of grid.undrawn) {
      const block = number >= grid.dropped ? blockOf(number) : undefined;
      if (block?.shown) drawKept(grid.history[number - grid.dropped], number, block);
    }
    grid.undrawn = [];
    addBlocks();
    grid.screen.forEach((row, i) => {
      if (!grid.dirty.has(row)) return;
      const number = scrolled() + i;
      row.element = draw(compact(row), row.element, number, blockOf(number));
    });
    grid.dirty.clear();
    for (const block of grid.blocks) {
      size(block);
      if (!block.inView) fold(block);
    }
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
      ...grid.history.map(({text}) => text.trimEnd()),
      ...grid.screen.map((row) => row.characters.join("").trimEnd()),
    ],
  };
}
