// The page's console grid under Node's test runner, drawn into a stand-in
// document: past its scrollback it keeps exactly the newest rows above the
// screen, drawn cell for cell and colour for colour, however often it was
// drawn meanwhile, and lets the elements of the older ones go; a block of
// rows out of view holds no elements but keeps its height, and draws its rows
// again as they were when it comes into view. The bank's console, never
// shown, is its text alone (console_text.js).
//   node --test tests/platform/web/grid_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {createConsoleText} from "../../../src/page/console_text.js";
import {createGrid, SCROLLBACK} from "../../../src/page/grid.js";

class StandInElement {
  children = [];
  parent = null;
  className = "";
  ownText = "";
  dataset = {};
  style = {setProperty(name, value) {
    this[name] = String(value);
  }};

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

// The browser's IntersectionObserver, told by the test which blocks are in view.
class StandInObserver {
  static made = [];
  targets = new Set();

  constructor(callback, {root}) {
    Object.assign(this, {callback, root});
    StandInObserver.made.push(this);
  }

  observe(target) {
    this.targets.add(target);
  }

  unobserve(target) {
    this.targets.delete(target);
  }

  disconnect() {
    this.targets.clear();
  }

  // Every block observed, in view if inView(block, its index) says so.
  see(inView) {
    const blocks = [...this.targets];
    this.callback(blocks.map((target) => ({target, isIntersecting: inView(target, blocks.indexOf(target))})));
  }
}

function standInContainer() {
  const document = {createElement: (tag) => Object.assign(new StandInElement(document), {tagName: tag.toUpperCase()}),
    defaultView: {IntersectionObserver: StandInObserver}};
  return new StandInElement(document);
}

const observerOf = (container) => StandInObserver.made.find(({root}) => root === container);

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

test("the page's scrollback holds a run of 2,000 rows whole; the bank's text, with no view, holds all", () => {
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
  const bank = createConsoleText({scrollback: Infinity});
  bank.apply(Array.from({length: 3000}, (_, i) => [["putCharacters", `line ${i + 1}`], ["endRow"]]).flat());
  assert.deepEqual(bank.lines().slice(0, 3000), Array.from({length: 3000}, (_, i) => `line ${i + 1}`));
});

test("a block out of view holds no rows but keeps its height, and draws them as they were back in view", () => {
  // 1,000 rows and the blank one, numbered from 0: 976 on scrolled off, so
  // that the screen's rows lie in the last two blocks of 100.
  // Rows 1 to 25 were on the first screen: their blanks have no colour.
  const drawn = (number) => {
    if (number === 1000) return [" ".repeat(80), new Array(80).fill(1000 % 16)];
    const [text, colours] = expectedRow(number + 1);
    return [text, number < 25 ? colours.map((colour, i) => (text[i] === " " && i > 4 ? -1 : colour)) : colours];
  };
  for (const [scrollback, drawEvery] of [[SCROLLBACK, 7], [SCROLLBACK, 1000], [250, 7], [250, 1000]]) {
    const what = `a scrollback of ${scrollback}, drawn every ${drawEvery} rows`;
    const container = standInContainer();
    const grid = createGrid(container, {scrollback});
    writeRows(grid, 1000, drawEvery);
    const first = 976 - Math.min(scrollback, 976);
    const numbers = (from, to) => Array.from({length: to - from}, (_, i) => from + i);
    // The numbers of each block's rows kept.
    const inBlocks = numbers(Math.floor(first / 100), 11).map((block) =>
      numbers(Math.max(100 * block, first), Math.min(100 * block + 100, 1001)));
    const blocks = container.children;
    const seeing = (inView) => {
      observerOf(container).see((_, i) => inView(i));
      assert.deepEqual(blocks.map((block) => block.style["--rows"]), inBlocks.map(({length}) => String(length)), what);
      return rowsShown(container);
    };

    const screenBlocks = inBlocks.slice(-2).flat();
    assert.deepEqual(seeing(() => false), screenBlocks.map(drawn), what);
    assert.deepEqual(blocks.slice(0, -2).map((block) => block.children.length), inBlocks.slice(2).map(() => 0), what);
    assert.deepEqual(grid.lines(), numbers(first, 1001).map((number) => (number < 1000 ? `row ${number + 1}` : "")), what);
    assert.deepEqual(seeing((i) => i === 1), [...inBlocks[1], ...screenBlocks].map(drawn), what);
    assert.deepEqual(seeing(() => true), numbers(first, 1001).map(drawn), what);
    assert.deepEqual(blocks.flatMap((block) => block.children.map((row) => Number(row.dataset.row))),
      numbers(first, 1001), what);
  }
});

test("a row folded away is drawn again cell for cell, characters of two code units and odd blanks too", () => {
  const container = standInContainer();
  const grid = createGrid(container);
  grid.apply([["putCharacters", "\u{1D11E} a"], ["setColour", 4], ["putCharacters", "\u00a0b\u00a0"], ["setColour", 5],
    ["putCharacters", "\u{1D11E}\u00a0"], ["setColour", 6], ["putCharacters", " "], ["endRow"]]);
  const drawn = ["\u{1D11E} a\u00a0b\u00a0\u{1D11E}\u00a0".padEnd(80 + 2), [-1, -1, -1, 4, 4, 4, 5, 5, 6, ...new Array(71).fill(-1)]];
  grid.render();
  assert.deepEqual(rowsShown(container)[0], drawn);
  writeRows(grid, 300, 1000);
  observerOf(container).see(() => false);
  assert.equal(container.children[0].children.length, 0);
  observerOf(container).see(() => true);
  assert.deepEqual(rowsShown(container)[0], drawn);
  assert.equal(grid.lines()[0], drawn[0].trimEnd());
});

test("clear, moveTo and the last column as the converter's console uses them, and a fresh begin or reset", () => {
  const container = standInContainer();
  const grid = createGrid(container);
  grid.apply([["putCharacters", "old"], ["endRow"]]);
  grid.render();
  const elements = (element) => [element, ...element.children.flatMap(elements)];
  const drawn = elements(container).slice(1);
  assert.ok(drawn.every(({tagName, className}) => (tagName === "DIV" && /^(block|row)$/.test(className)) ||
                                                   (tagName === "SPAN" && /^(cd|c([0-9]|1[0-5]))$/.test(className))));
  assert.ok(drawn.some(({className}) => className === "cd"), "cells of no colour set are drawn as such");
  grid.apply([["setColour", 7], ["clear"], ["putCharacters", "A"], ["moveTo", 79, 3], ["putCharacters", "xyz"],
    ["moveTo", 80, 4], ["putCharacters", "!"]]);
  grid.render();
  assert.deepEqual(grid.lines().slice(0, 5), ["A", "", `${" ".repeat(78)}xy`, `${" ".repeat(79)}!`, ""]);
  // The screen is blanked in the colour set.
  assert.deepEqual(rowsShown(container)[1], [" ".repeat(80), new Array(80).fill(7)]);
  // An observer's word on a block let go meanwhile changes nothing.
  observerOf(container).callback([{target: new StandInElement(container.ownerDocument), isIntersecting: true}]);
  // A fresh start lets go of every row drawn before it, those scrolled off too.
  for (const start of [() => grid.apply([["begin", 80, 25]]), () => grid.reset()]) {
    writeRows(grid, 60, 7);
    start();
    grid.render();
    assert.deepEqual(grid.lines(), new Array(25).fill(""));
    assert.equal(rowsShown(container).length, 25);
  }
});

test("an operation the console does not know fails with its name, and what came before it stands", () => {
  for (const name of ["blink", "toString", "__proto__"]) {
    const grid = createGrid(standInContainer());
    assert.throws(() => grid.apply([["putCharacters", "A"], [name, 1], ["putCharacters", "B"]]),
                  {message: `the console has no operation "${name}"`});
    assert.equal(grid.lines()[0], "A");
  }
});
