// The converter's worker (src/page/worker/worker.js with the platform's
// src/platform/web/worker/host.js), under Node's
// test runner: the page's messages in, the worker's out, end to end. The
// programs are stand-ins that call the host as the C++ web layer does
// (src/platform/web/*.cpp); the reader worker is the real reader.js, in a
// thread of its own dressed as a browser's worker.
//   node --test tests/platform/web/worker_test.mjs
import assert from "node:assert/strict";
import {register} from "node:module";
import test from "node:test";
import {Worker as Thread} from "node:worker_threads";

import {heldOutput} from "../../../src/page/xi_outputs.js";
import {connectReader} from "../../../src/platform/web/worker/reading.js";
import {recordBlock} from "./record_block.mjs";

const WORKER_FOLDER = new URL("../../../src/page/worker/", import.meta.url);
const READER = new URL("../../../src/platform/web/worker/reader.js", import.meta.url);
const MIB = 1024 * 1024;
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The programs' modules, which the web build puts beside worker.js, are
// the stand-ins below: each hands its module object to standInProgram.
register("data:text/javascript," + encodeURIComponent(`
  const PROGRAMS = ["krivelan", "krivelan-pack", "krivelan-bank"];
  export async function resolve(specifier, context, next) {
    const name = /^\\.\\/(.*)\\.js$/.exec(specifier)?.[1];
    if (PROGRAMS.includes(name) && context.parentURL?.includes("/worker/")) {
      return {url: "stand-in:" + name, shortCircuit: true};
    }
    return next(specifier, context);
  }
  export async function load(url, context, next) {
    if (!url.startsWith("stand-in:")) return next(url, context);
    const name = JSON.stringify(url.slice("stand-in:".length));
    return {format: "module", shortCircuit: true,
            source: "export default (module) => globalThis.standInProgram(" + name + ", module);"};
  }`));

// A WebAssembly module that imports one function, env.f: the programs'
// wasm files, which the worker fetches and compiles when it starts.
const WASM = new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x04, 0x01, 0x60, 0x00, 0x00,
                             0x02, 0x09, 0x01, 0x03, 0x65, 0x6e, 0x76, 0x01, 0x66, 0x00, 0x00]);
const IMPORTS = {env: {f() {}}};
const WASM_FILES = ["krivelan.wasm", "krivelan-pack.wasm", "krivelan-bank.wasm"];

// The browser's module worker as a Node thread: the script's onmessage,
// postMessage and unhandledrejection, and a thread that dies reaching the
// Worker object as an "error" event.
const THREAD = `
  import {parentPort, workerData} from "node:worker_threads";
  const scope = new EventTarget();
  globalThis.onmessage = null;
  globalThis.postMessage = (message, transfer) => parentPort.postMessage(message, transfer);
  globalThis.addEventListener = scope.addEventListener.bind(scope);
  process.on("unhandledRejection", (reason) => {
    scope.dispatchEvent(Object.assign(new Event("unhandledrejection"), {reason}));
  });
  // Messages wait for the script, as a browser's do, and what a handler
  // gives back is not taken: a promise it fails is one unhandled.
  await import(workerData);
  parentPort.on("message", (data) => {
    globalThis.onmessage?.({data});
  });`;

class ThreadWorker extends EventTarget {
  static started = [];

  constructor(url, options) {
    super();
    assert.deepEqual([url, options], ["reader.js", {type: "module"}]);
    this.thread = new Thread(new URL("data:text/javascript," + encodeURIComponent(THREAD)),
                             {workerData: READER.href});
    this.thread.on("message", (data) => this.dispatchEvent(Object.assign(new Event("message"), {data})));
    this.thread.on("error", (error) => this.dies(`Uncaught ${error}`));
    ThreadWorker.started.push(this);
  }

  postMessage(message, transfer) {
    this.thread.postMessage(message, transfer);
  }

  dies(message) {
    this.dispatchEvent(Object.assign(new Event("error", {cancelable: true}), {message}));
  }
}

// The clock of the host's posts: one that stands still but for its first
// reading, or one that moves on by more than the host's interval at every
// reading, so that every post it may make, it makes.
const CLOCKS = {still: 0, moving: 40};

async function withClock(step, body) {
  const now = Date.now;
  let time = 1000;
  Date.now = () => (time += step);
  try {
    return await body();
  } finally {
    Date.now = now;
  }
}

let workers = 0;

// A fresh worker: worker.js imported anew, with the browser's globals it
// uses standing in. failing: the wasm files whose fetch answers 404.
async function startWorker({failing = []} = {}) {
  const posted = [];
  const waiting = [];
  globalThis.self = new EventTarget();
  globalThis.Worker = ThreadWorker;
  globalThis.fetch = async (url) => (WASM_FILES.includes(url) && !failing.includes(url)
    ? new Response(WASM, {headers: {"content-type": "application/wasm"}})
    : new Response("", {status: 404, statusText: "Not Found"}));
  globalThis.onmessage = null;
  globalThis.postMessage = (message) => {
    posted.push(message);
    for (const wait of waiting.filter((one) => one.run === message.run && ["done", "failed"].includes(message.type))) {
      wait.resolve(message);
    }
  };
  await import(new URL(`worker.js?${++workers}`, WORKER_FOLDER).href);
  const receive = globalThis.onmessage;
  return {
    posted,
    self: globalThis.self,
    reader: ThreadWorker.started.at(-1),
    send: (data) => receive({data}),
    // The run's last message, done or failed.
    ended: (run) => new Promise((resolve) => waiting.push({run, resolve})),
    // What the worker posted for the run, without its number.
    of: (run) => posted.filter((message) => message.run === run).map(({run: _, ...message}) => message),
  };
}

// What the promise gives, or a failure when it waits for ever.
async function settled(promise, what) {
  let timer;
  const never = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} waits for ever`)), 5000);
  });
  try {
    return await Promise.race([promise, never]);
  } finally {
    clearTimeout(timer);
  }
}

// Sends a run and waits for its end.
async function runToEnd(worker, message) {
  const ended = worker.ended(message.run);
  worker.send({type: "run", ...message});
  return settled(ended, `run ${message.run}`);
}

// What the stand-in programs were started with, the instances made of
// them, and what they told the host, as the page should see it.
let started = [];
let instantiated = [];
let programs = {};
let imports = IMPORTS;  // what the programs' wasm is given

// Each program as Emscripten's factory makes it: the wasm instantiated
// through the module's instantiateWasm, then the module, whose callMain
// runs main, which calls the host the module holds. A main that fails as it
// starts fails callMain; one that fails later aborts, as a program's trap
// does.
globalThis.standInProgram = (name, module) => new Promise((resolve) => {
  module.instantiateWasm(imports, (instance, compiled) => {
    assert.ok(instance instanceof WebAssembly.Instance && compiled instanceof WebAssembly.Module);
    instantiated.push(name);
    module.callMain = (args) => {
      started.push([name, args]);
      programs[name]({...module, arguments: args}).catch((error) => module.onAbort(String(error)));
    };
    resolve(module);
  });
});

const text = (value) => encoder.encode(value);

// The web layer's hostRead: at once when the host can, else waiting.
async function hostRead(host, index, offset, view) {
  const filled = host.readAtOnce(index, offset, view);
  return filled >= 0 ? filled : host.read(index, offset, view);
}

// files::readAt: reads on while a read brings bytes.
async function readAt(host, index, offset, count) {
  const bytes = new Uint8Array(count);
  let done = 0;
  for (let got = 1; done < count && got > 0; done += got) {
    got = await hostRead(host, index, offset + done, bytes.subarray(done, Math.min(count, done + MIB)));
  }
  return bytes.subarray(0, done);
}

const upper = (name) => name.replace(/[a-z]/g, (letter) => letter.toUpperCase());
const xiNameOf = (name) => `${upper(name.split(".")[0])}.XI`;

// What the stand-in converter says on the console and in records, as the
// host is told them; the page must get all of it, in this order.
function createReport(host) {
  const said = {ops: [], records: []};
  const console = new Proxy(host.console, {
    get: (target, name) => (...values) => {
      if (name === "putCharacters") {
        said.ops.push([name, String.fromCodePoint(...values[0])]);
      } else if (!["flush", "finish"].includes(name)) {
        said.ops.push([name, ...values]);
      }
      return target[name](...values);
    },
  });
  return {
    said,
    console,
    put: (characters) => console.putCharacters(Uint32Array.from(characters, (character) => character.codePointAt(0))),
    finished(record, copy = null) {
      const {heap, at} = recordBlock({...record, changed: copy !== null});
      host.fileFinished(heap, at);
      said.records.push({...record, changed: copy !== null, copy});
    },
  };
}

// The listing (search.cpp): the picked files whose names end as the
// pattern after its "*" does, in either case, by their upper-cased names.
function listMatches(host, pattern) {
  const ending = upper(pattern.slice(1));
  const matches = [];
  let bytes = 0;
  const name = new Uint8Array(256);
  for (let index = 0; index < host.fileCount(); ++index) {
    const length = host.filePath(index, name);
    const path = decoder.decode(name.subarray(0, length));
    if (length <= 0 || !upper(path).endsWith(ending)) continue;
    matches.push(path);
    bytes += host.fileSize(index);
  }
  host.matchesListed(matches.length, bytes);
  return matches.sort((a, b) => (upper(a) < upper(b) ? -1 : 1));
}

// files.cpp: an output is made in pieces and placed under its name, unless
// that names a subfolder or its own input.
async function writeOutput(host, input, name, bytes) {
  const namesInput = host.findFile(text(name)) === input;
  const output = host.beginOutput();
  for (let at = 0; at < bytes.length; at += 40000) host.writeOutput(output, bytes.subarray(at, at + 40000));
  if (host.isFolder(text(name)) || namesInput) {
    host.dropOutput(output);
    return false;
  }
  const placed = host.placeAtOnce(output, text(name));
  return placed >= 0 ? placed === 1 : host.placeOutput(output, text(name));
}

// The stand-in converter (and krivelan-pack when changes is given): each
// file's name goes out first, then its header is read, and its row ends
// with its outcome; a file that begins
// with "RIFF" is read whole and made into an XI file of its bytes, any
// other is refused (one that begins with "FORM" after a chunk walk that
// reads past its end) and lets go of an XI file of its name made earlier in
// the run. krivelan-pack first
// changes a file that begins with "RIFX" into a copy of the bytes one up.
function standInConverter(changes = false) {
  return async ({arguments: [pattern], host}) => {
    const report = createReport(host);
    said = report.said;
    report.console.begin(80, 25);
    report.console.clear();
    for (const [row, path] of listMatches(host, pattern).entries()) {
      const index = host.findFile(text(path));
      host.openInput(index);
      report.console.moveTo(4, row + 2);
      report.console.setColour(15);
      report.put(upper(path));
      const size = host.fileSize(index);
      const header = decoder.decode(await readAt(host, index, 0, 12)).slice(0, 4);
      const record = {wavName: upper(path), xiName: xiNameOf(path), bits: 16, sampleRate: 44100, dataStart: 44,
                      dataSize: Math.max(size - 44, 0), message: "", cutSamples: row, change: "",
                      storedLoop: ["", "forward", "ping-pong"][row % 3], loopStart: row, loopEnd: 2 * row + 1};
      if (header === "RIFF" || (changes && header === "RIFX")) {
        let bytes = await readAt(host, index, 0, size);
        let copy = null;
        if (header === "RIFX") {
          bytes = bytes.map((byte) => byte + 1);
          copy = bytes;
          const block = new Uint8Array(40000);
          for (let at = 0; at < copy.length; at += block.length) {
            const piece = copy.subarray(at, at + block.length);
            block.set(piece);
            host.copyPiece(block.subarray(0, piece.length));
          }
          record.change = "stereo: mixed to mono 16-bit";
        }
        host.closeInput(index);
        const written = await writeOutput(host, index, record.xiName, bytes);
        report.put(written ? " cut" : " can't write XI file!");
        report.finished({...record, xiName: written ? record.xiName : "", outcome: written ? "cut" : "can't write"},
                        copy && new Blob([copy]));
      } else {
        if (header === "FORM") await readAt(host, index, size + 8, 8);
        host.closeInput(index);
        if (host.findFile(text(record.xiName)) !== index) host.removeOutput(text(record.xiName));
        report.put(" only mono-WAV's supported!");
        report.finished({...record, xiName: "", outcome: "wav refused", message: "only mono-WAV's supported!",
                         change: changes ? "" : "stereo: mixed to mono 16-bit"});
      }
      report.console.endRow();
      host.console.flush();
    }
    report.console.finish();
  };
}

// The stand-in krivelan-bank: one module of the XI files it was given,
// their bytes one after the other in the order of their names.
function standInBank() {
  return async ({arguments: [module, pattern], host}) => {
    const report = createReport(host);
    said = report.said;
    report.console.begin(80, 25);
    const parts = [];
    for (const path of listMatches(host, pattern)) {
      const index = host.findFile(text(path));
      host.openInput(index);
      parts.push(await readAt(host, index, 0, host.fileSize(index)));
      host.closeInput(index);
      report.put(path);
    }
    await writeOutput(host, null, module, new Uint8Array(await new Blob(parts).arrayBuffer()));
    report.console.finish();
  };
}

let said = null;  // what the last stand-in run said, as createReport keeps it

// The page ends a worker, and with it its reader, when it is done with it.
test.afterEach(() => Promise.all(ThreadWorker.started.splice(0).map(({thread}) => thread.terminate())));

test.beforeEach(() => {
  started = [];
  instantiated = [];
  said = null;
  imports = IMPORTS;
  programs = {"krivelan": standInConverter(), "krivelan-pack": standInConverter(true), "krivelan-bank": standInBank()};
});

// A picked file of these bytes.
const picked = (path, bytes) => ({file: new File([bytes], path.split("/").at(-1)), path});

// Bytes that begin as a header says, each further byte telling its file
// (seed) and place.
function bytesOf(header, size, seed) {
  const bytes = Uint8Array.from({length: size}, (_, at) => (at * 7 + seed) & 255);
  bytes.set(encoder.encode(header));
  return bytes;
}

const B = 3 * MIB + 5;
// Picked in this order; the converter takes them by name: Bass, broken.1,
// broken, drum, flöte, organ, piano. organ is picked first, so that a name
// taken for the first picked file shows.
const FILES = [
  picked("organ.wav", bytesOf("RIFF", 5000, 1)),
  picked("notes.txt", bytesOf("text", 20, 2)),
  picked("Bass.wav", bytesOf("RIFF", B, 3)),
  picked("flöte.wav", bytesOf("FORM", 700, 4)),
  picked("broken.1.wav", bytesOf("RIFF", 300, 5)),
  picked("broken.wav", bytesOf("junk", 30, 6)),
  picked("drum.wav", bytesOf("RIFF", 100, 7)),
  picked("piano.wav", bytesOf("RIFF", 2000, 8)),
];
const FOLDERS = ["DRUM.XI", "samples"];

async function bytesOfFile(file) {
  return new Uint8Array(await file.arrayBuffer());
}

// The outputs as the page takes them: each name and its bytes.
async function outputsOf(done) {
  const held = done.outputs.map(heldOutput);
  return Promise.all(held.map(async ({name, blob}) => [name, await bytesOfFile(blob)]));
}

// Records as the page gets them, with each copy as its bytes.
async function recordsOf(messages) {
  const records = messages.filter(({type}) => type === "files").flatMap(({records: list}) => list);
  return Promise.all(records.map(async ({copy, ...record}) => ({...record, copy: copy && await bytesOfFile(copy)})));
}

const consoleOf = (messages) => messages.filter(({type}) => type === "console").flatMap(({ops}) => ops);

for (const [clock, step] of Object.entries(CLOCKS)) {
  test(`a run's every console operation and record reach the page in order, then done with its XI files `
       + `(a clock that ${clock === "still" ? "stands still" : "moves on"})`, async () => {
    await withClock(step, async () => {
      const worker = await startWorker();
      worker.send({type: "pick", files: FILES, folders: FOLDERS});
      const done = await runToEnd(worker, {run: 7, args: ["*.wav", "5"], repair: false});
      const messages = worker.of(7);
      assert.equal(done.type, "done");
      assert.equal(messages.at(-1), messages.find(({type}) => type === "done"), "done is the last message");
      assert.deepEqual(worker.posted[0], {type: "started"}, "the worker says first that it started");
      assert.ok(worker.posted.slice(1).every((message) => message.run === 7));
      assert.deepEqual(started, [["krivelan", ["*.wav", "5"]]]);
      assert.deepEqual(consoleOf(messages), said.ops);
      assert.deepEqual(await recordsOf(messages), said.records);
      assert.deepEqual(said.records.map(({outcome}) => outcome),
                       ["cut", "cut", "wav refused", "can't write", "wav refused", "cut", "cut"]);
      const want = [["BASS.XI", FILES[2]], ["ORGAN.XI", FILES[0]], ["PIANO.XI", FILES[7]]];
      assert.deepEqual(await outputsOf(done), await Promise.all(want.map(async ([name, {file}]) =>
        [name, await bytesOfFile(file)])), "broken.wav let go of BROKEN.XI; DRUM.XI is a folder");
      // Each record comes after the console message with its line.
      const lineOf = (message) => message.ops?.some(([op, characters]) => op === "putCharacters"
                                                                          && characters === " cut");
      const firstRecords = messages.findIndex(({type}) => type === "files");
      assert.ok(messages.findIndex(lineOf) < firstRecords);
    });
  });
}

test("the progress counts a file done once the next one is read, its bytes as far as read, and all at the end",
     async () => {
  await withClock(CLOCKS.moving, async () => {
    const worker = await startWorker();
    worker.send({type: "pick", files: FILES, folders: FOLDERS});
    await runToEnd(worker, {run: 1, args: ["*.WAV"]});
    const total = B + 8130;
    const shown = [];
    for (const {type, filesDone, filesTotal, bytesDone, bytesTotal} of worker.of(1)) {
      if (type !== "progress") continue;
      assert.deepEqual([filesTotal, bytesTotal], [7, total], "the matched files, not the picked ones");
      if (String(shown.at(-1)) !== String([filesDone, bytesDone])) shown.push([filesDone, bytesDone]);
    }
    // Bass (3 MiB + 5) in pieces of 1 MiB after its header, broken.1 (300),
    // broken (30, its header only), drum (100), flöte (700, read past its
    // end), organ (5000), piano (2000).
    assert.deepEqual(shown, [
      [0, 12], [0, MIB], [0, 2 * MIB], [0, 3 * MIB], [0, B],
      [1, B + 12], [1, B + 300],
      [2, B + 312],
      [3, B + 342], [3, B + 430],
      [4, B + 442], [4, B + 1130],
      [5, B + 1142], [5, B + 6130],
      [6, B + 6142], [6, total],
      [7, total],
    ]);
  });
});

test("the end counts every matched file done, also one read only in part", async () => {
  await withClock(CLOCKS.still, async () => {
    const worker = await startWorker();
    worker.send({type: "pick", files: [picked("zz.wav", bytesOf("junk", 30, 1)), FILES[3]], folders: []});
    await runToEnd(worker, {run: 1, args: ["*.wav"]});  // flöte, then zz's header only
    const progress = worker.of(1).filter(({type}) => type === "progress");
    assert.deepEqual(progress.at(-1), {type: "progress", filesDone: 2, filesTotal: 2, bytesDone: 730, bytesTotal: 730});
  });
});

test("a run names its program: krivelan, krivelan-pack to repair, krivelan-bank on files of its own, which leave "
     + "the picked ones to the next run", async () => {
  const stereo = bytesOf("RIFX", 70000, 9);
  const worker = await startWorker();
  worker.send({type: "pick", files: [picked("stereo.wav", stereo), FILES[7]], folders: []});
  const runs = [{args: ["*.wav"], repair: false}, {args: ["*.wav"], repair: true},
                {files: [picked("B.XI", bytesOf("XI", 10, 1)), picked("A.XI", bytesOf("XI", 20, 2))], folders: [],
                 args: ["KRIVELAN.XM", "*.XI"], program: "krivelan-bank"},
                {args: ["*.wav"], repair: false}];
  const ends = [];
  for (const [number, message] of runs.entries()) ends.push(await runToEnd(worker, {run: number, ...message}));
  assert.deepEqual(started, [["krivelan", ["*.wav"]], ["krivelan-pack", ["*.wav"]],
                             ["krivelan-bank", ["KRIVELAN.XM", "*.XI"]], ["krivelan", ["*.wav"]]]);
  assert.deepEqual(instantiated, ["krivelan", "krivelan-pack", "krivelan-bank"], "one instance serves every run");
  const changes = async (run) => (await recordsOf(worker.of(run))).map(({wavName, change, changed, copy}) =>
    [wavName, change, changed, copy]);
  const copy = stereo.map((byte) => byte + 1);
  const change = "stereo: mixed to mono 16-bit";
  assert.deepEqual(await changes(0), [["PIANO.WAV", "", false, null], ["STEREO.WAV", change, false, null]]);
  assert.deepEqual(await changes(1), [["PIANO.WAV", "", false, null], ["STEREO.WAV", change, true, copy]]);
  assert.deepEqual(await changes(3), await changes(0));
  const records = worker.of(1).filter(({type}) => type === "files").flatMap((message) => message.records);
  assert.equal(records[1].copy.type, "audio/wav");
  assert.deepEqual(await outputsOf(ends[1]), [["PIANO.XI", await bytesOfFile(FILES[7].file)], ["STEREO.XI", copy]]);
  const [b, a] = await Promise.all(runs[2].files.map(({file}) => bytesOfFile(file)));
  assert.deepEqual(await outputsOf(ends[2]), [["KRIVELAN.XM", new Uint8Array([...a, ...b])]]);
});

// A main that has the worker's scope hear of a failure, then waits for ever.
const hearing = (type, fields) => async (_, worker) => {
  worker.self.dispatchEvent(Object.assign(new Event(type), fields));
  await new Promise(() => {});
};

// Each: what goes wrong, the run, and the message it ends with.
const FAILURES = [
  ["the converter's wasm cannot be fetched", {failing: ["krivelan.wasm"]}, {},
   "the converter could not be loaded (krivelan.wasm: 404 Not Found)"],
  ["krivelan-pack's wasm cannot be fetched", {failing: ["krivelan-pack.wasm"]}, {repair: true},
   "krivelan-pack could not be loaded (krivelan-pack.wasm: 404 Not Found)"],
  ["krivelan-bank's wasm cannot be fetched", {failing: ["krivelan-bank.wasm"]}, {program: "krivelan-bank"},
   "krivelan-bank could not be loaded (krivelan-bank.wasm: 404 Not Found)"],
  ["the wasm cannot be instantiated", {imports: {}}, {}, /^WebAssembly\.instantiate\(\): Import #0/],
  ["the converter aborts", {main: async (module) => module.onAbort("RuntimeError: unreachable")}, {},
   "the converter stopped (RuntimeError: unreachable)"],
  ["krivelan-pack aborts", {main: async (module) => module.onAbort("RuntimeError: unreachable")}, {repair: true},
   "krivelan-pack stopped (RuntimeError: unreachable)"],
  ["the converter fails as it starts", {main: () => { throw new Error("memory access out of bounds"); }}, {},
   "memory access out of bounds"],
  ["the reader dies while a read waits", {main: async ({host}, worker) => {
    host.openInput(0);
    worker.reader.dies("Uncaught RangeError: out of memory");
    await host.read(0, 0, new Uint8Array(10));
  }}, {}, "the file reader stopped: Uncaught RangeError: out of memory"],
  ["a promise fails unhandled",
   {main: hearing("unhandledrejection", {reason: new RangeError("Array buffer allocation failed")})}, {},
   "Array buffer allocation failed"],
  ["a promise fails unhandled without a reason", {main: hearing("unhandledrejection", {reason: undefined})}, {},
   "undefined"],
  ["an error is not caught",
   {main: hearing("error", {error: new TypeError("x is not a function"), message: "Uncaught TypeError"})}, {},
   "x is not a function"],
  ["an error without its object is not caught", {main: hearing("error", {error: null, message: "Uncaught SyntaxError"})},
   {}, "Uncaught SyntaxError"],
];

test("a run that cannot go on ends with failed and the reason, never with done", async () => {
  for (const [what, {failing, imports: given, main}, message, expected] of FAILURES) {
    const worker = await startWorker({failing});
    imports = given ?? IMPORTS;
    const program = message.repair ? "krivelan-pack" : message.program ?? "krivelan";
    if (main) programs[program] = (module) => main(module, worker);
    worker.send({type: "pick", files: FILES, folders: []});
    const ended = await runToEnd(worker, {run: 5, args: ["*.wav"], ...message});
    await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal(ended.type, "failed", what);
    if (expected instanceof RegExp) assert.match(ended.message, expected, what);
    else assert.equal(ended.message, expected, what);
    assert.deepEqual(worker.of(5).filter(({type}) => ["done", "failed"].includes(type)).length, 1, what);
  }
});

test("the reader fills each request's own buffer and gives it back; one it cannot answer stops it, which fails "
     + "that read and every later one", async () => {
  const reader = connectReader(new ThreadWorker("reader.js", {type: "module"}));
  const bytes = bytesOf("RIFF", 100, 1);
  const file = new File([bytes], "a.wav");
  const {buffer, filled} = await reader.read(file, 10, 20, new ArrayBuffer(30));
  assert.deepEqual([buffer.byteLength, filled], [30, 20]);
  assert.deepEqual(new Uint8Array(buffer, 0, 20), bytes.subarray(10, 30));
  const stopped = /the file reader stopped: Uncaught RangeError/;
  await assert.rejects(settled(reader.read(file, 0, 40, new ArrayBuffer(30)), "a length beyond its buffer"), stopped);
  await assert.rejects(settled(reader.read(file, 0, 10, new ArrayBuffer(10)), "a later read"), stopped);
});
