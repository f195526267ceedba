// The worker's host of a run, under Node's test runner: a failure while a
// picked file is made ready for the converter ends the run, as a failed read
// does, instead of leaving the converter waiting.
//   node --test tests/platform/web/host_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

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
