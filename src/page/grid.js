// The page's console: the console's text (console_text.js) shown as one
// element per row whose spans carry a colour each.
// The rows lie in blocks of BLOCK_ROWS, each as tall as its rows whether
// they are drawn or not. Only the blocks of the screen and those in view
// (or nearly: an observer tells) hold their rows' elements; the others are
// empty, so that the page holds a few hundred rows' elements, however many
// rows are kept, and lays out and paints the few rows in view.
import {createConsoleText} from "./console_text.js";

export {SCROLLBACK} from "./console_text.js";

// A row drawn costs the page about 2 KB (its dozen spans).
const BLOCK_ROWS = 100;

export function createGrid(container, options = {}) {
  const document = container.ownerDocument;
  const text = createConsoleText(options);
  const part = () => document.createElement("div");
  // A block is in view when it comes within a screenful of the screen's
  // box, so that the rows are drawn before they are scrolled to.
  const observer = new document.defaultView.IntersectionObserver(seen, {root: container, rootMargin: "100% 0px"});
  // elements: row number -> its element, for the rows drawn;
  // blocks: {number, element, shown, inView, size} in order, block n
  // holding the rows numbered n * BLOCK_ROWS on, the screen's rows too;
  // begun: the text's begin that the elements show; gone: the rows let go
  // whose elements went. All as startAgain sets them.
  let elements;
  let blocks;
  let begun;
  let gone;

  const blockOf = (number) => blocks[Math.floor(number / BLOCK_ROWS) - blocks[0].number];

  function startAgain() {
    observer.disconnect();
    container.replaceChildren();
    elements = new Map();
    blocks = [];
    begun = text.begun();
    gone = 0;
  }

  // The elements of the rows let go go too, and a block once all of its rows went.
  function letGo() {
    for (; gone < text.dropped(); ++gone) {
      elements.get(gone)?.remove();
      elements.delete(gone);
    }
    while (blocks.length > 0 && (blocks[0].number + 1) * BLOCK_ROWS <= text.dropped()) {
      observer.unobserve(blocks[0].element);
      blocks.shift().element.remove();
    }
  }

  // A row's element, numbered, its spans drawn from its compact form; a row
  // new to its block comes below the others, as rows are drawn in order.
  function draw(number, block) {
    const {text: characters, runs} = text.row(number);
    let element = elements.get(number);
    if (!element) {
      element = part();
      element.className = "row";
      element.dataset.row = number;
      block.element.append(element);
      elements.set(number, element);
    }
    const spans = [];
    for (let i = 0, at = 0; i < runs.length; i += 2) {
      const colour = runs.charCodeAt(i) - 1;
      const length = runs.charCodeAt(i + 1);
      const span = document.createElement("span");
      span.className = colour < 0 ? "cd" : `c${colour}`;
      span.textContent = characters.slice(at, at + length).padEnd(length);
      spans.push(span);
      at += length;
    }
    element.replaceChildren(...spans);
  }

  // The numbers of a block's rows that are above the screen.
  function* keptRows(block) {
    const start = Math.max(block.number * BLOCK_ROWS, text.dropped());
    const end = Math.min((block.number + 1) * BLOCK_ROWS, text.scrolled());
    for (let number = start; number < end; ++number) yield number;
  }

  const aboveScreen = (block) => (block.number + 1) * BLOCK_ROWS <= text.scrolled();

  function unfold(block) {
    if (block.shown) return;
    block.shown = true;
    for (const number of keptRows(block)) draw(number, block);
  }

  // Only a block above the screen lets its elements go, and not while the
  // user has some of its text selected.
  function fold(block) {
    if (!block.shown || !aboveScreen(block) || document.getSelection?.()?.containsNode(block.element, true)) return;
    block.shown = false;
    for (const number of keptRows(block)) elements.delete(number);
    block.element.replaceChildren();
  }

  function seen(entries) {
    for (const {target, isIntersecting} of entries) {
      const block = blocks.find(({element}) => element === target);
      if (!block) continue;
      block.inView = isIntersecting;
      if (isIntersecting) unfold(block);
      else fold(block);
    }
  }

  // A block for every row kept; those long above the screen begin empty,
  // those near it drawn, until the observer tells where each stands.
  function addBlocks() {
    const last = Math.floor((text.scrolled() + text.rows() - 1) / BLOCK_ROWS);
    const screenBlock = Math.floor(text.scrolled() / BLOCK_ROWS);
    for (let number = (blocks.at(-1)?.number ?? Math.floor(text.dropped() / BLOCK_ROWS) - 1) + 1;
      number <= last; ++number) {
      const block = {number, element: part(), shown: false, inView: number >= screenBlock - 1, size: 0};
      block.element.className = "block";
      container.append(block.element);
      blocks.push(block);
      observer.observe(block.element);
      if (block.inView) unfold(block);
    }
  }

  // Each block as tall as its rows kept, drawn or not.
  function size(block) {
    const rows = Math.min((block.number + 1) * BLOCK_ROWS, text.scrolled() + text.rows()) -
        Math.max(block.number * BLOCK_ROWS, text.dropped());
    if (rows === block.size) return;
    block.size = rows;
    block.element.style.setProperty("--rows", rows);
  }

  // Only the rows that changed are drawn again, where their block is drawn,
  // as the screen's blocks always are. A row new since the last render has
  // a number above all the others, so its element comes below them.
  function render() {
    if (begun !== text.begun()) startAgain();
    const changed = text.takeChanged();
    if (changed.size === 0) return;
    letGo();
    addBlocks();
    for (const number of changed) {
      if (number < text.dropped()) continue;
      const block = blockOf(number);
      if (block.shown) draw(number, block);
    }
    for (const block of blocks) {
      size(block);
      if (!block.inView) fold(block);
    }
    container.scrollTop = container.scrollHeight;
  }

  startAgain();
  render();
  return {apply: text.apply, render, reset: text.reset, lines: text.lines};
}
