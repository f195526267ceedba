// The worker's host of a run, under Node's test runner: a changed file's
// record brings what was changed and the copy it was converted from, gathered
// from the converter's block buffer into a few Blobs; the XI files it holds
// come to the page whole, small ones gathered into Blobs of many, and a file
// the browser cannot keep is refused when it is placed, never lost later.
//   node --test tests/platform/web/host_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {heldOutput} from "../../../src/page/xi_outputs.js";
import {createHost} from "../../../src/platform/web/worker/host.js";
import {recordBlock} from "./record_block.mjs";

const encoder = new TextEncoder();
const run = {post() {}, finished() {}, failed(error) { throw error; }};

// Blob stands in for the browser's: counts the Blobs made of copied bytes,
// keeps how many parts each was made of, and beyond room bytes of copies in
// one (or where room, given the bytes, says no) throws as a browser without
// room.
async function countingBlobs(room, body) {
  const RealBlob = globalThis.Blob;
  const made = {copies: 0};
  const fits = typeof room === "function" ? room : (copied) => copied <= room;
  globalThis.Blob = class extends RealBlob {
    constructor(parts = [], options) {
      const copied = parts.reduce((sum, part) => sum + (part instanceof Uint8Array ? part.length : 0), 0);
      if (!fits(copied)) throw new RangeError("no room");
      super(parts, options);
      this.parts = parts.length;
      if (copied > 0) made.copies += 1;
    }
  };
  try {
    return await body(made);
  } finally {
    globalThis.Blob = RealBlob;
  }
}

// Where got first differs from want, or -1: an assertion's own diff of a
// large array would not fit in memory.
function firstDifference(got, want) {
  const length = Math.max(got.length, want.length);
  for (let at = 0; at < length; ++at) if (got[at] !== want[at]) return at;
  return -1;
}

// A host whose records, once its run ends, are in records.
function recordingHost(records) {
  return createHost({files: [], folders: []}, {}, {...run, post(message) {
    if (message.type === "files") records.push(...message.records);
  }});
}

// What the web layer does for each finished file: a changed one's copy
// first, through its one block buffer of 40,000 bytes, then the record; and
// at the end of the run the console's finish.
function finishFiles(host, files) {
  const block = new Uint8Array(40000);
  for (const {copy, change} of files) {
    for (let at = 0; copy && at < copy.length; at += block.length) {
      const piece = copy.subarray(at, at + block.length);
      block.set(piece);
      host.copyPiece(block.subarray(0, piece.length));
      block.fill(0);
    }
    const {heap, at} = recordBlock({wavName: "A.WAV", xiName: "A.XI", bits: 16, sampleRate: 44100, dataStart: 44,
                                    outcome: "cut", change, changed: Boolean(copy)});
    host.fileFinished(heap, at);
  }
  host.console.finish();
}

test("a changed file's record brings the change and its copy, in a Blob made every few MiB", async () => {
  const copy = Uint8Array.from({length: 10 * 1024 * 1024 + 7}, (_, at) => (at * 13) >> 8);
  await countingBlobs(Infinity, async (made) => {
    const records = [];
    finishFiles(recordingHost(records), [{copy, change: "stereo, 24-bit: mixed to mono 16-bit"},
                                         {copy: null, change: "stereo: mixed to mono 16-bit"},
                                         {copy: null, change: ""}]);
    assert.ok(made.copies <= 3, `${made.copies} Blobs made of the copy's pieces, not one every 4 MiB`);
    assert.deepEqual(records.map(({change, changed}) => [change, changed]),
                     [["stereo, 24-bit: mixed to mono 16-bit", true], ["stereo: mixed to mono 16-bit", false],
                      ["", false]]);
    assert.equal(records[0].copy.type, "audio/wav");
    assert.equal(firstDifference(new Uint8Array(await records[0].copy.arrayBuffer()), copy), -1);
    assert.deepEqual(records.slice(1).map((record) => record.copy), [null, null]);
  });
});

test("a copy the browser has no room for leaves its record without it, and the next copy is kept", async () => {
  const large = new Uint8Array(5 * 1024 * 1024).fill(1);
  const small = new Uint8Array(100000).fill(2);
  await countingBlobs(1024 * 1024, async () => {
    const records = [];
    finishFiles(recordingHost(records), [{copy: large, change: "stereo: mixed to mono 16-bit"},
                                         {copy: small, change: "A-law: decoded to 16-bit"}]);
    assert.deepEqual(records.map(({changed, copy}) => [changed, copy === null]), [[true, true], [true, false]]);
    assert.deepEqual(new Uint8Array(await records[1].copy.arrayBuffer()), small);
  });
  // Room that comes back after the first Blob of the copy's pieces: the
  // pieces after it must not make a copy with a piece missing.
  let refusals = 1;
  await countingBlobs((copied) => copied === 0 || refusals-- <= 0, async () => {
    const records = [];
    finishFiles(recordingHost(records), [{copy: large, change: "stereo: mixed to mono 16-bit"}]);
    assert.deepEqual(records.map(({changed, copy}) => [changed, copy]), [[true, null]]);
  });
});

// Writes each file in pieces of at most 4,000 bytes and places it as the
// converter does: at once when the host can, otherwise by asking.
async function place(host, files) {
  const placed = [];
  for (const [name, bytes] of files) {
    const output = host.beginOutput();
    for (let at = 0; at < bytes.length; at += 4000) assert.ok(host.writeOutput(output, bytes.subarray(at, at + 4000)));
    const name8 = encoder.encode(name);
    const atOnce = host.placeAtOnce(output, name8);
    placed.push(atOnce >= 0 ? atOnce === 1 : await host.placeOutput(output, name8));
  }
  return placed;
}

// A file's bytes as the page reads them from what the host gives it.
async function bytesOf(output) {
  const held = heldOutput(output);
  assert.equal(held.blob, held.blob, "one Blob made, the first time it is used");
  return new Uint8Array(await held.blob.arrayBuffer());
}

// 40 small files of 30,000 bytes (more than one batch) and two large ones,
// each byte telling its file and place.
function madeFiles() {
  const sizes = [...Array(40).fill(30000), 70000, 200000];
  return sizes.map((size, number) => [`F${number}.XI`,
                                      Uint8Array.from({length: size}, (_, at) => (at * 7 + number) & 255)]);
}

// A browser without room for any Blob above 50,000 bytes: reads of its bytes fail.
function withoutRoom(body) {
  const slice = Blob.prototype.slice;
  Blob.prototype.slice = function (...range) {
    const part = slice.apply(this, range);
    // An empty slice holds none of the Blob's bytes, so it reads as any empty Blob.
    if (this.size > 50000 && part.size > 0) part.arrayBuffer = () => Promise.reject(new Error("no room"));
    return part;
  };
  return body().finally(() => { Blob.prototype.slice = slice; });
}

test("small files are held at once and come whole, as parts of a few Blobs; large ones are asked for", async () => {
  const files = madeFiles();
  const host = createHost({files: [], folders: []}, {}, run);
  assert.deepEqual(await place(host, files), files.map(() => true));
  const outputs = await host.outputs();
  assert.deepEqual(outputs.map(({name}) => name), files.map(([name]) => name));
  for (const [index, [, bytes]] of files.entries()) assert.deepEqual(await bytesOf(outputs[index]), bytes);
  const batches = new Set(outputs.filter((output) => output.batch).map((output) => output.batch));
  assert.equal(batches.size, 2, "the 40 small files in two Blobs");
  assert.ok(outputs.slice(40).every((output) => output.blob), "the large files as Blobs of their own");
});

test("without room for Blobs, small files stay held by their bytes and large ones are refused", async () => {
  await withoutRoom(async () => {
    const files = madeFiles();
    const host = createHost({files: [], folders: []}, {}, run);
    assert.deepEqual(await place(host, files), [...files.slice(0, 40).map(() => true), false, false]);
    const outputs = await host.outputs();
    assert.equal(outputs.length, 40);
    for (const [index, [, bytes]] of files.slice(0, 40).entries()) {
      assert.ok(outputs[index].bytes, `${outputs[index].name} held by its bytes`);
      assert.deepEqual(await bytesOf(outputs[index]), bytes);
    }
  });
});

test("a batch whose Blob cannot be made leaves its files held by their bytes", async () => {
  // A browser that throws on a Blob of more than 100,000 bytes of copies:
  // the batches, never a single file's pieces.
  await countingBlobs(100000, async () => {
    const files = madeFiles();
    const host = createHost({files: [], folders: []}, {}, run);
    assert.deepEqual(await place(host, files), files.map(() => true));
    const outputs = await host.outputs();
    for (const [index, [, bytes]] of files.entries()) {
      assert.equal(Boolean(outputs[index].bytes), index < 40, `${outputs[index].name} held by its bytes or its Blob`);
      assert.deepEqual(await bytesOf(outputs[index]), bytes);
    }
  });
});

// Writes a file in writes of these lengths and places it as the converter
// does, taking each answer as the wasm does (files.cpp, host.cpp): what
// placing it at once said (1, 0, or -1 to ask the browser) and whether it
// was placed.
async function placeInWrites(host, name, lengths, seed = 0) {
  const size = lengths.reduce((sum, length) => sum + length, 0);
  const bytes = Uint8Array.from({length: size}, (_, at) => (at * 7 + seed) & 255);
  const output = host.beginOutput();
  const written = [];
  let at = 0;
  for (const length of lengths) {
    written.push(Boolean(host.writeOutput(output, bytes.subarray(at, at + length))));
    at += length;
  }
  const name8 = encoder.encode(name);
  const atOnce = host.placeAtOnce(output, name8);
  const placed = atOnce >= 0 ? atOnce === 1 : Boolean(await host.placeOutput(output, name8));
  return {bytes, written, atOnce, placed};
}

// Each: a file's writes, and whether it is held at once (1) or asked for (-1).
const PLACING = [
  ["64 KiB in writes of 4,000", [...Array(16).fill(4000), 1536], 1],
  ["64 KiB in one write", [65536], 1],
  ["a byte more", [...Array(16).fill(4000), 1537], -1],
  ["one write longer than 64 KiB", [100000], -1],
  ["129 writes of 40,000", Array(129).fill(40000), -1],
];

test("a file up to 64 KiB is held at once, a longer one is asked for; a large one comes whole, in a few Blobs",
     async () => {
  await countingBlobs(Infinity, async () => {
    const host = createHost({files: [], folders: []}, {}, run);
    const placed = [];
    for (const [what, lengths, atOnce] of PLACING) {
      const file = await placeInWrites(host, what, lengths);
      assert.deepEqual([file.atOnce, file.placed], [atOnce, true], what);
      placed.push(file);
    }
    const outputs = await host.outputs();
    for (const [index, [what]] of PLACING.entries()) {
      assert.equal(firstDifference(await bytesOf(outputs[index]), placed[index].bytes), -1, what);
    }
    // Its Blobs of 40,000 bytes each joined 64 at a time, and the last one.
    assert.ok(outputs[4].blob.parts <= 3, `the large file in ${outputs[4].blob.parts} Blobs`);
  });
});

test("a file there is no room for is refused where that shows: a write, placing it at once, or placing it",
     async () => {
  await countingBlobs(50000, async () => {
    const host = createHost({files: [], folders: []}, {}, run);
    // The copies of its writes go into a Blob once 64 KiB of them are gathered.
    const {written} = await placeInWrites(host, "WRITE.XI", Array(20).fill(4000));
    assert.deepEqual(written, [...Array(16).fill(true), ...Array(4).fill(false)]);
    // Its first 40,000 bytes go into a Blob as it is written, the rest as it is placed.
    assert.deepEqual(await placeInWrites(host, "BLOB.XI", [40000, 60000]).then(({written: w, placed}) => [w, placed]),
                     [[true, true], false]);
  });
  const host = createHost({files: [], folders: []}, {}, run);
  const RealArray = globalThis.Uint8Array;
  const output = host.beginOutput();
  assert.ok(host.writeOutput(output, new RealArray(3000)));
  globalThis.Uint8Array = class extends RealArray {
    constructor(...values) {
      if (typeof values[0] === "number") throw new RangeError("no room");
      super(...values);
    }
  };
  let atOnce;
  try {
    atOnce = host.placeAtOnce(output, encoder.encode("JOIN.XI"));
  } finally {
    globalThis.Uint8Array = RealArray;
  }
  assert.equal(atOnce, 0, "its copies cannot be joined");
  assert.deepEqual(await host.outputs(), []);
});

// Each clock: what Date.now gives at each reading, and the messages the
// page gets, each as its type and what it holds (the console's characters,
// how many records, or the progress done).
const POSTING = [
  ["a clock that stands still: the first read posts, then only the end", () => 1000, [
    ["console", "A"], ["progress", 0, 5], ["console", "BCD"], ["files", 1], ["progress", 1, 100]]],
  ["a clock that moves on by the interval: every read and flush posts", (time) => time + 30, [
    ["console", "A"], ["progress", 0, 5], ["console", "B"], ["progress", 0, 10], ["progress", 0, 20],
    ["console", "C"], ["files", 1], ["progress", 0, 20], ["console", "D"], ["progress", 1, 100]]],
];

test("console operations and progress go to the page at most every 30 ms, and all of them at the end", async () => {
  for (const [what, tick, expected] of POSTING) {
    const posted = [];
    const reading = {readAtOnce: () => 5, read: async () => 10};
    const host = createHost({files: [{file: {size: 100}, path: "A.WAV"}], folders: []}, reading,
                            {...run, post: (message) => posted.push(message)});
    const now = Date.now;
    let time = 0;
    Date.now = () => (time = tick(time));
    try {
      host.matchesListed(1, 100);
      const put = (text) => host.console.putCharacters(Uint32Array.from(text, (c) => c.codePointAt(0)));
      put("A");
      const filled = [host.readAtOnce(0, 0, new Uint8Array(5))];
      put("B");
      filled.push(host.readAtOnce(0, 5, new Uint8Array(5)), await host.read(0, 10, new Uint8Array(10)));
      put("C");
      const {heap, at} = recordBlock({wavName: "A.WAV", xiName: "A.XI", outcome: "cut"});
      host.fileFinished(heap, at);
      host.console.flush();
      put("D");
      host.console.finish();
      assert.deepEqual(filled, [5, 5, 10], what);
    } finally {
      Date.now = now;
    }
    assert.deepEqual(posted.map(({type, ops, records, filesDone, bytesDone}) => {
      if (type === "console") return [type, ops.map(([, characters]) => characters).join("")];
      return type === "files" ? [type, records.length] : [type, filesDone, bytesDone];
    }), expected, what);
  }
});

test("a path goes into the converter's buffer when it fits, else it is too long (-1)", () => {
  const paths = ["samples/flöte.wav", "a.wav"];
  const host = createHost({files: paths.map((path) => ({file: {size: 1}, path})), folders: []}, {}, run);
  for (const [index, path] of paths.entries()) {
    const bytes = encoder.encode(path);
    const view = new Uint8Array(bytes.length);
    assert.equal(host.filePath(index, view), bytes.length, path);
    assert.deepEqual(view, bytes, path);
    const short = new Uint8Array(bytes.length - 1);
    assert.equal(host.filePath(index, short), -1, path);
    assert.deepEqual(short, new Uint8Array(bytes.length - 1), `${path}: nothing written`);
  }
});

// Every outcome the converter gives, and counts of bytes beyond 32 bits,
// decode as the web layer laid them out; an outcome of another name fails.
test("a record's outcome and counts decode as laid out; an outcome the page does not know fails where it is decoded, "
     + "naming the outcome and the file", () => {
  const OUTCOMES = ["cut", "loop", "one to one", "no zero crossing", "max amp", "wav refused", "invalid rate",
                    "can't write", "can't read"];
  const records = [];
  const host = recordingHost(records);
  for (const [index, outcome] of OUTCOMES.entries()) {
    const {heap, at} = recordBlock({wavName: "A.WAV", outcome, dataStart: 5 * 2 ** 32 + index, dataSize: 2 ** 32 + 7});
    host.fileFinished(heap, at);
  }
  const {heap, at} = recordBlock({wavName: "B.WAV", outcome: "lost"});
  assert.throws(() => host.fileFinished(heap, at), /the record of B\.WAV has an unknown outcome "lost"/);
  host.console.finish();
  assert.deepEqual(records.map(({outcome, dataStart, dataSize}) => [outcome, dataStart, dataSize]),
                   OUTCOMES.map((outcome, index) => [outcome, 5 * 2 ** 32 + index, 2 ** 32 + 7]));
});
