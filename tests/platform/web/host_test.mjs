// The worker's host of a run, under Node's test runner: a changed file's
// record brings what was changed and the copy it was converted from, gathered
// from the converter's block buffer into a few Blobs; the XI files it holds
// come to the page whole, small ones gathered into Blobs of many, and a file
// the browser cannot keep is refused when it is placed, never lost later.
//   node --test tests/platform/web/host_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {heldOutput} from "../../../src/platform/web/site/xi_outputs.js";
import {createHost} from "../../../src/platform/web/worker/host.js";

const encoder = new TextEncoder();
const run = {post() {}, finished() {}, failed(error) { throw error; }};

// Blob stands in for the browser's: counts the Blobs made of copied bytes
// and, beyond room bytes of them in one, throws as a browser without room.
async function countingBlobs(room, body) {
  const RealBlob = globalThis.Blob;
  const made = {copies: 0};
  globalThis.Blob = class extends RealBlob {
    constructor(parts = [], options) {
      const copied = parts.reduce((sum, part) => sum + (part instanceof Uint8Array ? part.length : 0), 0);
      if (copied > room) throw new RangeError("no room");
      super(parts, options);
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
  const text = (value) => encoder.encode(value);
  for (const {copy, change} of files) {
    for (let at = 0; copy && at < copy.length; at += block.length) {
      const piece = copy.subarray(at, at + block.length);
      block.set(piece);
      host.copyPiece(block.subarray(0, piece.length));
      block.fill(0);
    }
    host.fileFinished({wavName: text("A.WAV"), xiName: text("A.XI"), bits: 16, sampleRate: 44100, dataStart: 44,
                       dataSize: 0, outcome: text("cut"), message: text(""), cutSamples: 0, maxAmplitude: 0,
                       change: text(change), copied: Boolean(copy)});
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

// A browser without room for any Blob above 50,000 bytes: its reads fail.
function withoutRoom(body) {
  const slice = Blob.prototype.slice;
  Blob.prototype.slice = function (...range) {
    const part = slice.apply(this, range);
    if (this.size > 50000) part.arrayBuffer = () => Promise.reject(new Error("no room"));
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
