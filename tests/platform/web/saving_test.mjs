// Saving a run's XI files, under Node's test runner: into a stand-in for a
// folder the user chose, where a write can fail, and as a ZIP archive made
// with the page's own fflate (see fflate_from_build.mjs):
//   node --import ./tests/platform/web/fflate_from_build.mjs --test tests/platform/web/saving_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {unzipSync} from "fflate";

import {canSaveIntoFolder, saveIntoFolder, zipArchive} from "../../../src/page/saving.js";

const bytesOf = (text) => new TextEncoder().encode(text);
const outputsOf = (files) => Object.entries(files).map(([name, text]) => ({name, blob: new Blob([bytesOf(text)])}));

// A folder as the File System Access API gives it: a writable writes into a
// copy that takes the file's place on close. writeFails: the name whose
// write fails, as on a full disk.
function standInFolder(files, writeFails) {
  const aborted = [];
  const notFound = () => Object.assign(new Error("not found"), {name: "NotFoundError"});
  const handle = (name) => ({
    async createWritable() {
      let copy = null;
      return {
        async write(blob) {
          if (name === writeFails) throw Object.assign(new Error("no room left"), {name: "QuotaExceededError"});
          copy = await blob.text();
        },
        async close() {
          files.set(name, copy);
        },
        async abort() {
          aborted.push(name);
        },
      };
    },
  });
  const folder = {
    async getFileHandle(name, {create = false} = {}) {
      if (!files.has(name)) {
        if (!create) throw notFound();
        files.set(name, "");
      }
      return handle(name);
    },
    async removeEntry(name) {
      if (!files.delete(name)) throw notFound();
    },
  };
  return {folder, files, aborted};
}

const OUTPUTS = {"A.XI": "first", "B.XI": "second", "C.XI": "third"};

test("saving into a folder writes every file, replacing earlier ones of their names", async () => {
  const {folder, files, aborted} = standInFolder(new Map([["B.XI", "old"], ["notes.txt", "kept"]]));
  await saveIntoFolder(folder, outputsOf(OUTPUTS));
  assert.deepEqual(Object.fromEntries(files), {"A.XI": "first", "B.XI": "second", "C.XI": "third", "notes.txt": "kept"});
  assert.deepEqual(aborted, []);
});

test("a write that fails aborts its file, leaves an earlier file of its name as it was, and ends the save", async () => {
  for (const [what, before, after] of [
    ["a new file", [], {"A.XI": "first"}],
    ["an earlier file", [["B.XI", "old"]], {"A.XI": "first", "B.XI": "old"}],
  ]) {
    const {folder, files, aborted} = standInFolder(new Map(before), "B.XI");
    await assert.rejects(saveIntoFolder(folder, outputsOf(OUTPUTS)), /no room left/, what);
    assert.deepEqual(aborted, ["B.XI"], what);
    assert.deepEqual(Object.fromEntries(files), after, what);
  }
});

test("the ZIP archive holds exactly the XI files, made of their own Blobs and headers alone", async (context) => {
  const outputs = outputsOf({"PIANO.XI": "x".repeat(200000), "EMPTY.XI": "", "GRÜSSE.XI": "organ"});
  // The parts of every Blob the archive is made from.
  const made = [];
  const RealBlob = Blob;
  context.mock.method(globalThis, "Blob", function (parts, options) {
    made.push(parts);
    return new RealBlob(parts, options);
  });
  const archive = await zipArchive(outputs);
  context.mock.restoreAll();
  assert.equal(archive.type, "application/zip");
  const held = unzipSync(new Uint8Array(await archive.arrayBuffer()));
  assert.deepEqual(Object.keys(held), outputs.map(({name}) => name));
  for (const {name, blob} of outputs) assert.deepEqual(held[name], new Uint8Array(await blob.arrayBuffer()), name);
  const parts = made.at(-1);
  assert.deepEqual(parts.filter((part) => part instanceof RealBlob), outputs.map(({blob}) => blob));
  const headerBytes = parts.filter((part) => !(part instanceof RealBlob)).reduce((sum, part) => sum + part.length, 0);
  assert.ok(headerBytes < 200 * outputs.length, `${headerBytes} bytes besides the XI files' Blobs`);
});

test("a folder is offered where the browser can write into one", () => {
  const before = globalThis.window;
  try {
    globalThis.window = {showDirectoryPicker: async () => ({})};
    assert.equal(canSaveIntoFolder(), true);
    globalThis.window = {};
    assert.equal(canSaveIntoFolder(), false);
  } finally {
    globalThis.window = before;
  }
});
