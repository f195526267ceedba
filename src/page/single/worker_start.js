// Starts the converter's worker in the one-file edition: a classic script
// (see bundle.mjs) whose bundle is a text in the page's own script, made
// into a Blob once, so that nothing is loaded from the disk or the network.
// Where the worker can read no Blob (WebKit), the page reads for it, as the
// reader worker does (src/platform/web/single/edition.js).
import {fillFromFile} from "../../platform/web/worker/reading.js";
import workerSource from "krivelan-single:worker";

const workerUrl = URL.createObjectURL(new Blob([workerSource], {type: "text/javascript"}));

// Each worker's channels are held as long as the worker: a port that only
// its own handler holds may be collected (Firefox does), and its reads would
// go unanswered.
const channels = new WeakMap();

export function startWorker() {
  const worker = new Worker(workerUrl);
  channels.set(worker, []);
  // The channel's message is this module's alone: the runner, which listens
  // after it, takes only the messages of the worker's runs.
  worker.addEventListener("message", (event) => {
    if (event.data?.type !== "reader") return;
    event.stopImmediatePropagation();
    channels.get(worker).push(event.data.port);
    answerReads(event.data.port);
  });
  return worker;
}

function answerReads(port) {
  port.onmessage = async ({data: {id, file, offset, length, buffer}}) => {
    const filled = await fillFromFile(file, offset, new Uint8Array(buffer, 0, length));
    port.postMessage({id, buffer, filled}, [buffer]);
  };
}
