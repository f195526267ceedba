// The worker's host of a run, under Node's test runner: a failure while a
// picked file is made ready for the converter ends the run, as a failed read
// does, instead of leaving the converter waiting; the XI files it holds come
// to the page whole, small ones gathered into Blobs of many, and a file the
// browser cannot keep is refused when it is placed, never lost later.
//   node --test tests/platform/web/host_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {heldOutput} from "../../../src/platform/web/site/xi_outputs.js";
import {createHost} from "../../../src/platform/web/worker/host.js";

test("a file that cannot be made ready ends the run", async () => {
  const picked = {files: [{file: new Blob(["RIFF"]), path: "STEREO.WAV"}], folders: []};
  const failures = [];
  const run = {post() {}, finished() {}, failed: (error) => failures.push(error.message)};
  const repairs = {inputs: picked.files, prepare: async () => { throw new Error("no room for the copy"); }};
  const host = createHost(picked, {close() {}}, run, repairs);
  const waiting = host.prepareInput(0);
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.deepEqual(failures, ["no room for the copy"]);
  const settled = await Promise.race([waiting.then(() => "settled"), new Promise((resolve) => setTimeout(() => resolve("waiting"), 10))]);
  assert.equal(settled, "waiting", "the converter is left waiting for the run to end");
});

const encoder = new TextEncoder();
const run = {post() {}, finished() {}, failed(error) { throw error; }};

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
  const RealBlob = globalThis.Blob;
  globalThis.Blob = class extends RealBlob {
    constructor(parts = [], options) {
      const copied = parts.reduce((sum, part) => sum + (part instanceof Uint8Array ? part.length : 0), 0);
      if (copied > 100000) throw new RangeError("no room");
      super(parts, options);
    }
  };
  try {
    const files = madeFiles();
    const host = createHost({files: [], folders: []}, {}, run);
    assert.deepEqual(await place(host, files), files.map(() => true));
    const outputs = await host.outputs();
    for (const [index, [, bytes]] of files.entries()) {
      assert.equal(Boolean(outputs[index].bytes), index < 40, `${outputs[index].name} held by its bytes or its Blob`);
      assert.deepEqual(await bytesOf(outputs[index]), bytes);
    }
  } finally {
    globalThis.Blob = RealBlob;
  }
});
