// Starts the converter's worker in the one-file edition: a classic script
// (see bundle.mjs) whose bundle is a text in the page's own script, made
// into a Blob once, so that nothing is loaded from the disk or the network.
// The page reads the picked files for it, as the reader worker does on the
// served site (own_files.js says why).
import {fillFromFile} from "krivelan-single:site/worker/reading.js";
import workerSource from "krivelan-single:worker";

const workerUrl = URL.createObjectURL(new Blob([workerSource], {type: "text/javascript"}));

export function startWorker() {
  const worker = new Worker(workerUrl);
  worker.addEventListener("message", ({data}) => {
    if (data.type === "reader") answerReads(data.port);
  });
  return worker;
}

function answerReads(port) {
  port.onmessage = async ({data: {id, file, offset, length, buffer}}) => {
    const filled = await fillFromFile(file, offset, new Uint8Array(buffer, 0, length));
    port.postMessage({id, buffer, filled}, [buffer]);
  };
}
