// The web build's converter and krivelan-pack (build-web/site/worker, or
// KRIVELAN_WEB_BUILD's) as the worker uses them: one instance of each for
// every run of the page. A run in an instance that made runs before must
// give what it gives in a fresh one: its console, its records and its XI
// files. Needs the web build:
//   node --import ./tests/platform/web/fflate_from_build.mjs --test tests/platform/web/instance_test.mjs
import assert from "node:assert/strict";
import {existsSync} from "node:fs";
import {readFile} from "node:fs/promises";
import test from "node:test";
import {pathToFileURL} from "node:url";

import {heldOutput} from "../../../src/page/xi_outputs.js";
import {createHost} from "../../../src/platform/web/worker/host.js";
import {connectReader, createFileReading} from "../../../src/platform/web/worker/reading.js";
import {toneWav} from "./native_run.mjs";
import {ReaderThread} from "./reader_thread.mjs";

const build = process.env.KRIVELAN_WEB_BUILD ?? new URL("../../../build-web", import.meta.url).pathname;
const programs = pathToFileURL(`${build}/site/worker/`);

// The programs look for the folder they were loaded from.
globalThis.self = {location: {href: programs.href}};

// A new instance of the program, as the worker makes one.
async function instanceOf(name) {
  const create = (await import(new URL(`${name}.js`, programs).href)).default;
  const wasm = await WebAssembly.compile(await readFile(new URL(`${name}.wasm`, programs)));
  return create({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
      return {};
    },
    print: () => {},
    printErr: () => {},
  });
}

// One run in the instance: its console operations, records and XI files.
async function runIn(instance, reader, files, args) {
  const posted = [];
  const outputs = await new Promise((resolve, reject) => {
    const host = createHost({files, folders: []}, createFileReading(files, reader),
                            {post: (message) => posted.push(message), finished: () => resolve(host.outputs()),
                             failed: reject});
    instance.host = host;
    instance.callMain(args);
  });
  const records = posted.filter(({type}) => type === "files").flatMap((message) => message.records);
  return {
    console: posted.filter(({type}) => type === "console").flatMap(({ops}) => ops),
    records: await Promise.all(records.map(async ({copy, ...record}) =>
      ({...record, copy: copy && new Uint8Array(await copy.arrayBuffer())}))),
    outputs: await Promise.all(outputs.map(heldOutput).map(async ({name, blob}) =>
      [name, new Uint8Array(await blob.arrayBuffer())])),
  };
}

const picked = (path, bytes) => ({file: new File([bytes], path), path});
const tone = (options) => toneWav({rate: 22050, bits: 16, ...options});
// Cut at 5 %, refused at 60 % (the tone reaches 50 %); a forward loop stored
// in drum.wav, which krivelan-pack --stored takes.
const FIRST = [picked("loud.wav", tone({silence: 1000})), picked("pair.wav", tone({channels: 2})),
               picked("low.wav", tone({rate: 11025, bits: 8, loop: {type: 1, start: 0, end: 99}}))];
const SECOND = [picked("drum.wav", tone({silence: 500, loop: {type: 0, start: 1000, end: 2999}})),
                picked("stereo.wav", tone({channels: 2, frames: 1500}))];

// The record of drum.wav, and the change of stereo.wav.
const DRUM = {wavName: "drum.wav", xiName: "DRUM.XI", bits: 16, sampleRate: 22050, dataStart: 112, dataSize: 8000,
              outcome: "cut", message: "", cutSamples: 525, change: "", changed: false, storedLoop: "", loopStart: 0,
              loopEnd: 0, copy: 0};
const STEREO = "stereo: mixed to mono 16-bit";

// Each program: a first run that leaves the most behind (another trigger
// level, idiot mode, more files, a changed copy), then the run to compare.
const RUNS = [
  ["krivelan", ["*.wav", "-1"], ["*.wav"]],
  ["krivelan", ["*.wav", "60"], ["*.WAV"]],
  ["krivelan-pack", ["*.wav", "-1"], ["--stored", "*.wav"]],
];

// tools/mutate-js gives a web build of fflate alone.
const built = existsSync(new URL("krivelan.js", programs)) || `no programs in ${programs.pathname}`;

test("a run in an instance that made runs before gives what it gives in a fresh instance", {skip: built !== true && built},
     async () => {
  const thread = new ReaderThread();
  const reader = connectReader(thread);
  try {
    for (const [program, first, second] of RUNS) {
      const what = `${program} ${second.join(" ")} after ${first.join(" ")}`;
      const fresh = await runIn(await instanceOf(program), reader, SECOND, second);
      // Each field of the records as the program laid it out.
      const repaired = program === "krivelan-pack";
      assert.deepEqual(fresh.records.map(({copy, ...record}) => ({...record, copy: copy?.length ?? 0})), [
        repaired ? {...DRUM, storedLoop: "forward", loopStart: 1000, loopEnd: 3000} : DRUM,
        repaired ? {...DRUM, wavName: "stereo.wav", xiName: "STEREO.XI", dataStart: 44, dataSize: 3000, cutSamples: 225,
                    change: STEREO, changed: true, copy: 3044}
                 : {...DRUM, wavName: "stereo.wav", xiName: "", dataStart: 0, dataSize: 0, outcome: "wav refused",
                    message: "only mono-WAV's supported", cutSamples: 0, change: STEREO},
      ], what);
      const used = await instanceOf(program);
      const before = await runIn(used, reader, FIRST, first);
      assert.ok(before.records.length === 3, what);
      assert.deepEqual(await runIn(used, reader, SECOND, second), fresh, what);
      assert.deepEqual(await runIn(used, reader, FIRST, first), before, `${what}, and once more`);
    }
  } finally {
    await thread.thread.terminate();
  }
});
