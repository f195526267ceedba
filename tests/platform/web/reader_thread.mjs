// The reader worker (worker/reader.js, or the script at url) as a Node
// thread dressed as a browser's worker, for what runs the worker's modules
// under Node with the real reader: the instance test, bench/web_run_start.mjs.
// A post to it first calls onPost, if given.
import {Worker as Thread} from "node:worker_threads";

const THREAD = `
  import {parentPort, workerData} from "node:worker_threads";
  globalThis.onmessage = null;
  globalThis.postMessage = (message, transfer) => parentPort.postMessage(message, transfer);
  globalThis.addEventListener = () => {};
  await import(workerData);
  parentPort.on("message", (data) => globalThis.onmessage?.({data}));`;

const READER = new URL("../../../src/platform/web/worker/reader.js", import.meta.url);

export class ReaderThread extends EventTarget {
  constructor(url = READER, onPost = () => {}) {
    super();
    this.onPost = onPost;
    this.thread = new Thread(new URL("data:text/javascript," + encodeURIComponent(THREAD)),
                             {workerData: new URL(url, READER).href});
    this.thread.on("message", (data) => this.dispatchEvent(Object.assign(new Event("message"), {data})));
  }

  postMessage(message, transfer) {
    this.onPost();
    this.thread.postMessage(message, transfer);
  }
}
