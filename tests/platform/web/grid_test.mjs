// The page's console grid under Node's test runner, drawn into a stand-in
// document: past its scrollback it keeps exactly the newest rows above the
// screen, drawn cell for cell and colour for colour, however often it was
// drawn meanwhile, and lets the elements of the older ones go.
//   node --test tests/platform/web/grid_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {createGrid, SCROLLBACK} from "../../../src/platform/web/site/grid.js";

class StandInElement {
  children = [];
  parent = null;
  className = "";
  ownText = "";

  constructor(document) {
    this.ownerDocument = document;
  }

  get parentElement() {
    return this.parent;
  }

  get lastElementChild() {
    return this.children.at(-1) ?? null;
  }

  get textContent() {
    return this.children.length ? this.children.map((child) => child.textContent).join("") : this.ownText;
  }

  set textContent(text) {
    this.replaceChildren();
    this.ownText = text;
  }

  append(...nodes) {
    for (const node of nodes) {
      node.remove();
      node.parent = this;
      this.children.push(node);
    }
  }

  replaceChildren(...nodes) {
    for (const child of this.children) child.parent = null;
    this.children = [];
    this.append(...nodes);
  }

  remove() {
    if (!this.parent) return;
    this.parent.children.splice(this.parent.children.indexOf(this), 1);
    this.parent = null;
  }
}

function standInContainer() {
  const document = {createElement: () => new StandInElement(document)};
  return new StandInElement(document);
}

// Every row element in the container, in order, as [text, colour of each cell].
function rowsShown(element) {
  if (element.className === "row") {
    return [[element.textContent, element.children.flatMap((span) =>
        [...span.textContent].map(() => (span.className === "cd" ? -1 : Number(span.className.slice(1)))))]];
  }
  return element.children.flatMap(rowsShown);
}

// count rows "row N" in colour N % 16 (the first in the default colour) on
// a 80 x 25 screen, drawn after every drawEvery rows.
function writeRows(grid, count, drawEvery) {
  for (let number = 1; number <= count; ++number) {
    grid.apply([["putCharacters", "row "], ...(number > 1 ? [["setColour", number % 16]] : []),
      ["putCharacters", String(number)], ["endRow"]]);
    if (number % drawEvery === 0) grid.render();
  }
  grid.render();
}

// Row N as drawn: "row " in the colour row N - 1 set, N in its own, and the
// rest blank in the colour set when the row came on the screen, which for a
// row that scrolled in is the one row N - 1 set too.
function expectedRow(number) {
  const text = `row ${number}`.padEnd(80);
  const before = number > 2 ? (number - 1) % 16 : -1;
  const own = number > 1 ? number % 16 : -1;
  return [text, [...text].map((_, i) => (i >= 4 && i < text.trimEnd().length ? own : before))];
}

test("past its scrollback the grid keeps exactly the newest rows, drawn however often", () => {
  const scrollback = 10;
  // 61 rows in all (the last one blank), 25 on the screen: 36 scrolled off.
  const kept = Array.from({length: scrollback}, (_, i) => 36 - scrollback + 1 + i);
  const onScreen = Array.from({length: 24}, (_, i) => 37 + i);
  for (const drawEvery of [1, 7, 1000]) {
    const container = standInContainer();
    const grid = createGrid(container, {scrollback});
    writeRows(grid, 60, drawEvery);
    const rows = rowsShown(container);
    assert.equal(rows.length, scrollback + 25, `drawn every ${drawEvery} rows`);
    assert.deepEqual(rows.slice(0, -1), [...kept, ...onScreen].map(expectedRow), `drawn every ${drawEvery} rows`);
    assert.equal(rows.at(-1)[0], " ".repeat(80));
    assert.deepEqual(grid.lines(), [...kept, ...onScreen].map((number) => `row ${number}`).concat([""]));
  }
});

test("the page's scrollback holds a run of 2,000 rows whole; the bank's, never drawn, holds all", () => {
  assert.ok(SCROLLBACK >= 2000);
  const container = standInContainer();
  const page = createGrid(container);
  writeRows(page, SCROLLBACK + 250, 50);
  // SCROLLBACK + 251 rows in all, the last one blank: the first 226 let go,
  // and the elements that held only them with them.
  const lines = page.lines();
  assert.equal(lines.length, SCROLLBACK + 25);
  assert.deepEqual([lines[0], lines.at(-2)], ["row 227", `row ${SCROLLBACK + 250}`]);
  assert.equal(rowsShown(container).length, SCROLLBACK + 25);
  assert.ok(container.children.every((block) => block.children.length > 0));
  const bank = createGrid(standInContainer(), {scrollback: Infinity});
  bank.apply(Array.from({length: 3000}, (_, i) => [["putCharacters", `line ${i + 1}`], ["endRow"]]).flat());
  assert.deepEqual(bank.lines().slice(0, 3000), Array.from({length: 3000}, (_, i) => `line ${i + 1}`));
});
