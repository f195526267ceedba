// What the worker does differently in the one-file edition (see
// ../worker/edition.js): the programs' WebAssembly is bundled into the
// worker's script, and the page reads for it. WebKit lets a worker of a page
// opened from the disk neither start a worker of its own nor read any Blob,
// not even one it made, so the page answers the reads of the picked files
// and those that tell whether a Blob was kept (worker_start.js), each kind
// over a channel of its own to the page.
import converter from "krivelan-single:site/worker/krivelan.wasm";
import pack from "krivelan-single:site/worker/krivelan-pack.wasm";
import bank from "krivelan-single:site/worker/krivelan-bank.wasm";
import {connectReader} from "krivelan-single:site/worker/reading.js";

const WASM = new Map([["krivelan.wasm", converter], ["krivelan-pack.wasm", pack], ["krivelan-bank.wasm", bank]]);

export const wasmResponse = async (name) => new Response(WASM.get(name), {headers: {"Content-Type": "application/wasm"}});

function channelToPage() {
  const {port1, port2} = new MessageChannel();
  postMessage({type: "reader", port: port2}, [port2]);
  port1.start();
  return port1;
}

export const startReader = channelToPage;

// As on the served site, a Blob is kept when its last byte can be read.
const keptChecks = connectReader(channelToPage());

export async function isKept(blob) {
  if (blob.size === 0) return true;
  const {filled} = await keptChecks.read(blob, blob.size - 1, 1, new ArrayBuffer(1));
  return filled === 1;
}
