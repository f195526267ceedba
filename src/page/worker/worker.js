// The web edition's conversions run in this module worker, away from the
// page, so the page stays responsive. Each program (krivelan.js and
// krivelan.wasm, built from the same sources as the native program,
// krivelan-pack and krivelan-bank) gets one instance, made at its first run,
// which every run of it calls with a host of the run's own
// (src/platform/web/worker/host.js): a program keeps a run's state in a
// context made for that run alone. Every message a run sends names it:
//
// From the page:  {type: "pick", files: [{file, path}], folders: [name]}: the files the next runs convert
//                 {type: "run", run, args: [text], repair?}: a conversion of them (repair: by krivelan-pack,
//                 which first changes the files that need a change, with the same arguments, its own
//                 options among them)
//                 {type: "run", run, files, folders, args, program: "krivelan-bank"}: the bank on those
//                 files (bank_run.js) instead of the converter
// To the page:    {run, type: "console", ops}, {run, type: "files", records},
//                 {run, type: "progress", ...},
//                 {run, type: "done", outputs: [{name, blob} or a small file's {name, batch, start, end}
//                 or {name, bytes}: host.js]}, {run, type: "failed", message}
//
// A run that fails ends with "failed"; the page then ends this worker.
import createKrivelan from "./krivelan.js";
import createKrivelanPack from "./krivelan-pack.js";
import {BANK_PROGRAM} from "./bank_run.js";
import {createHost} from "../../platform/web/worker/host.js";
import {connectReader, createFileReading} from "../../platform/web/worker/reading.js";
import {startReader, wasmResponse} from "../../platform/web/worker/edition.js";

const CONVERTER = {create: createKrivelan, wasm: "krivelan.wasm", called: "the converter"};
const PACK = {create: createKrivelanPack, wasm: "krivelan-pack.wasm", called: "krivelan-pack"};
const PROGRAMS = new Map([["krivelan", CONVERTER], ["krivelan-pack", PACK], ["krivelan-bank", BANK_PROGRAM]]);

// Loaded and compiled once when the worker starts, so that no run fetches
// anything; a run says so when that failed.
function compile(wasm) {
  const compiled = wasmResponse(wasm).then((response) => {
    if (!response.ok) throw new Error(`${wasm}: ${response.status} ${response.statusText}`);
    return WebAssembly.compileStreaming(response);
  });
  compiled.catch(() => {});
  return compiled;
}
const compiledModules = new Map([...PROGRAMS.values()].map((program) => [program, compile(program.wasm)]));
const reader = connectReader(startReader());

let current = null;  // the run under way
let picked = {files: [], folders: []};  // the files the page last gave

async function compiledModule(program) {
  try {
    return await compiledModules.get(program);
  } catch (error) {
    throw new Error(`${program.called} could not be loaded (${error.message})`);
  }
}

const instances = new Map();  // program -> its instance, once asked for
let stopRun = () => {};       // fails the run under way when its program aborts

// The program's instance, made without running it. A run that fails ends
// this worker (the page ends it), so an instance that failed is never asked
// for again. The factory's own promise never settles when the wasm cannot
// be instantiated, so that fails here.
function instanceOf(program) {
  if (!instances.has(program)) {
    instances.set(program, compiledModule(program).then((module) => new Promise((resolve, reject) => {
      program.create({
        // The glue fetches nothing itself; a file name keeps it from making a
        // URL of its own, which a worker made from a Blob cannot resolve.
        locateFile: (name) => name,
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), reject);
          return {};
        },
        print: () => {},
        printErr: () => {},
        onAbort: (what) => stopRun(new Error(`${program.called} stopped (${what})`)),
      }).then(resolve, reject);
    })));
  }
  return instances.get(program);
}

// The converter waits for reads without blocking the worker, so its main
// returns long before the run ends; the end is the console's finish.
async function convert({run, files, folders, args, program: name = "krivelan", repair = false}) {
  const program = PROGRAMS.get(repair ? "krivelan-pack" : name);
  const instance = await instanceOf(program);
  const post = (message) => postMessage({run, ...message});
  const outputs = await new Promise((resolve, reject) => {
    const host = createHost({files, folders}, createFileReading(files, reader),
                            {post, finished: () => resolve(host.outputs()), failed: reject});
    instance.host = host;
    stopRun = reject;
    instance.callMain(args);
  });
  post({type: "done", outputs});
}

function fail(run, error) {
  postMessage({run, type: "failed", message: String(error?.message ?? error)});
}

// Whatever goes wrong outside the converter's own calls ends the run on the
// page with a message, instead of leaving it waiting.
self.addEventListener("unhandledrejection", (event) => fail(current, event.reason));
self.addEventListener("error", (event) => fail(current, event.error ?? event.message));

onmessage = ({data}) => {
  if (data.type === "pick") picked = {files: data.files, folders: data.folders};
  if (data.type !== "run") return;
  current = data.run;
  convert({...picked, ...data}).catch((error) => fail(data.run, error));
};
// Every module of the worker has loaded: the page waits for this, as a
// browser may leave a worker whose import failed without an error event.
postMessage({type: "started"});
