// The web edition's conversions run in this module worker, away from the
// page, so the page stays responsive. Each run gets a fresh instance of the
// converter (krivelan.js and krivelan.wasm, built from the same sources as
// the native program) with a host of its own (host.js), and every message it
// sends names its run:
//
// From the page:  {type: "run", run, files: [{file, path}], folders: [name], args: [text], repair}
//                 (repair: whether files that need a change first are changed, input_repairs.js)
// To the page:    {run, type: "console", ops}, {run, type: "files", records},
//                 {run, type: "progress", ...},
//                 {run, type: "done", outputs: [{name, blob}]}, {run, type: "failed", message}
//
// A run that fails ends with "failed"; the page then ends this worker.
import createKrivelan from "./krivelan.js";
import {createHost} from "./host.js";
import {createInputRepairs} from "./input_repairs.js";
import {connectReader, createFileReading} from "./reading.js";

// Loaded and compiled once when the worker starts, so that no run fetches
// anything; a run says so when that failed.
const compiled = fetch("krivelan.wasm").then((response) => {
  if (!response.ok) throw new Error(`krivelan.wasm: ${response.status} ${response.statusText}`);
  return WebAssembly.compileStreaming(response);
});
compiled.catch(() => {});
const reader = connectReader(new Worker("reader.js", {type: "module"}));

let current = null;  // the run under way

async function converterModule() {
  try {
    return await compiled;
  } catch (error) {
    throw new Error(`the converter could not be loaded (${error.message})`);
  }
}

// The converter waits for reads without blocking the worker, so its main
// returns long before the run ends; the end is the console's finish.
async function convert({run, files, folders, args, repair}) {
  const module = await converterModule();
  const post = (message) => postMessage({run, ...message});
  const outputs = await new Promise((resolve, reject) => {
    const repairs = repair ? createInputRepairs(files) : null;
    const host = createHost({files, folders}, createFileReading(repairs?.inputs ?? files, reader),
                            {post, finished: () => resolve(host.outputs()), failed: reject}, repairs);
    createKrivelan({
      arguments: args,
      host,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), reject);
        return {};
      },
      print: () => {},
      printErr: () => {},
      onAbort: (what) => reject(new Error(`the converter stopped (${what})`)),
    }).catch(reject);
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
  if (data.type !== "run") return;
  current = data.run;
  convert(data).catch((error) => fail(data.run, error));
};
