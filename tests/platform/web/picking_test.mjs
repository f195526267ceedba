// What the page takes as the run's folder from what the user picked, under
// Node's test runner with stand-ins for the browser's file entries:
//   node --test tests/platform/web/picking_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {pickedFromDrop, pickedFromInput} from "../../../src/page/picking.js";

const fileEntry = (name, where = "") => ({isDirectory: false, name, file: (resolve) => resolve({name, where})});

// A folder hands out its entries in batches, as Chromium does (at most 100 a
// call), and then an empty batch.
function folderEntry(name, children) {
  return {
    isDirectory: true,
    name,
    createReader() {
      let next = 0;
      return {
        readEntries(deliver) {
          const batch = children.slice(next, next + 100);
          next += batch.length;
          setTimeout(() => deliver(batch), 0);
        },
      };
    },
  };
}

const dropOf = (entries) => ({items: entries.map((entry) => ({webkitGetAsEntry: () => entry}))});
const paths = (picked) => picked.files.map((picked) => picked.path);

test("a dropped folder gives all of its files, however many batches they come in, and its subfolders' names", async () => {
  const names = Array.from({length: 250}, (_, number) => `S${String(number).padStart(3, "0")}.WAV`);
  const folder = folderEntry("Samples", [...names.map(fileEntry), folderEntry("old", [fileEntry("KICK.WAV")])]);
  const picked = await pickedFromDrop(dropOf([folder]));
  assert.deepEqual(paths(picked), names);
  assert.deepEqual(picked.folders, ["old"]);
});

test("files dropped one by one beside a folder; a name met twice keeps its first file; what is no entry is left out",
     async () => {
  const inFolder = folderEntry("More", [fileEntry("KICK.WAV", "More"), fileEntry("HAT.WAV", "More")]);
  const drop = dropOf([fileEntry("KICK.WAV", "dropped"), inFolder]);
  drop.items.push({webkitGetAsEntry: () => null});  // text dragged along
  drop.items.push({});  // an item of a browser that gives no entries
  const picked = await pickedFromDrop(drop);
  assert.deepEqual(paths(picked), ["KICK.WAV", "HAT.WAV"]);
  assert.equal(picked.files[0].file.where, "dropped");
  assert.deepEqual(picked.folders, []);
});

test("a chosen folder's own files are the folder; files further down only name their subfolder", () => {
  const chosen = [
    {name: "PIANO.WAV", webkitRelativePath: "Samples/PIANO.WAV"},
    {name: "KICK.WAV", webkitRelativePath: "Samples/old/KICK.WAV"},
    {name: "SNARE.WAV", webkitRelativePath: "Samples/old/deeper/SNARE.WAV"},
    {name: "HAT.WAV", webkitRelativePath: "Samples/HAT.WAV"},
  ];
  const picked = pickedFromInput(chosen);
  assert.deepEqual(paths(picked), ["PIANO.WAV", "HAT.WAV"]);
  assert.deepEqual(picked.folders, ["old"]);
  assert.deepEqual(paths(pickedFromInput([{name: "A.WAV", webkitRelativePath: ""}, {name: "B.WAV"}])),
                   ["A.WAV", "B.WAV"]);
});
