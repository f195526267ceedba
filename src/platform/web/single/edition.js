// What the worker does differently in the one-file edition (see
// ../worker/edition.js): the programs' WebAssembly is bundled into the
// worker's script, and the reader worker is made from a Blob of its bundle.
// WebKit lets a worker of a page opened from the disk neither start a worker
// of its own nor read any Blob, not even one it made; there the page answers
// the reads (src/page/single/worker_start.js), over a channel the worker
// opens to it.
import converter from "krivelan-single:site/worker/krivelan.wasm";
import pack from "krivelan-single:site/worker/krivelan-pack.wasm";
import bank from "krivelan-single:site/worker/krivelan-bank.wasm";
import {isKept as isKeptHere} from "../worker/edition.js";
import {connectReader} from "../worker/reading.js";
import readerSource from "krivelan-single:reader";

const WASM = new Map([["krivelan.wasm", converter], ["krivelan-pack.wasm", pack], ["krivelan-bank.wasm", bank]]);

export const wasmResponse = async (name) => new Response(WASM.get(name), {headers: {"Content-Type": "application/wasm"}});

const readerUrl = URL.createObjectURL(new Blob([readerSource], {type: "text/javascript"}));

function channelToPage() {
  const {port1, port2} = new MessageChannel();
  postMessage({type: "reader", port: port2}, [port2]);
  port1.start();
  return port1;
}

export function startReader() {
  try {
    return new Worker(readerUrl);
  } catch (error) {
    if (error.name !== "SecurityError") throw error;
    return channelToPage();
  }
}

// A Blob this worker cannot read may yet be kept: the page tells.
let pageChecks = null;

export async function isKept(blob) {
  if (await isKeptHere(blob)) return true;
  pageChecks ??= connectReader(channelToPage());
  const {filled} = await pageChecks.read(blob, blob.size - 1, 1, new ArrayBuffer(1));
  return filled === 1;
}
