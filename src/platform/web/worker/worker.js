// The web edition's conversions run in this module worker, away from the
// page, so the page stays responsive. Each run gets a fresh instance of the
// converter (krivelan.js and krivelan.wasm, built from the same sources as
// the native program) with a host of its own (host.js).
//
// From the page:  {type: "run", files: [{file, path}], folders: [name], args: [text]}
// To the page:    {type: "console", ops}, {type: "progress", ...},
//                 {type: "done", outputs: [{name, blob}]}, {type: "failed", message}
import createKrivelan from "./krivelan.js";
import {createHost} from "./host.js";
import {connectReader, createFileReading} from "./reading.js";

// Compiled once when the worker starts, so that no run fetches anything.
const compiled = WebAssembly.compileStreaming(fetch("krivelan.wasm"));
const reader = connectReader(new Worker("reader.js", {type: "module"}));

// The converter waits for reads without blocking the worker, so its main
// returns long before the run ends; the end is the console's finish.
async function convert({files, folders, args}) {
  const module = await compiled;
  const outputs = await new Promise((resolve, reject) => {
    const host = createHost({files, folders}, createFileReading(files, reader),
                            {post: (message) => postMessage(message), finished: () => resolve(host.outputs())});
    createKrivelan({
      arguments: args,
      host,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), reject);
        return {};
      },
      print: () => {},
      printErr: () => {},
      onAbort: (what) => reject(new Error(String(what))),
    }).catch(reject);
  });
  postMessage({type: "done", outputs});
}

// Whatever goes wrong outside the converter's own calls ends the run on the
// page with a message, instead of leaving it waiting.
const fail = (error) => postMessage({type: "failed", message: String(error?.message ?? error)});
self.addEventListener("unhandledrejection", (event) => fail(event.reason));
self.addEventListener("error", (event) => fail(event.message));

onmessage = ({data}) => {
  if (data.type !== "run") return;
  convert(data).catch(fail);
};
