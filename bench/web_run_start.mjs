// Benchmark (not a test): how long a run of the web edition's worker takes
// to start, from the page's run message to the first read of its first file,
// for each of several runs in one worker, with the real programs of a web
// build (build-web/site/worker) under Node. The worker's first run pays for
// what the later ones may reuse; the later ones show what a run costs to
// start by itself.
//   node bench/web_run_start.mjs [SITE] [RUNS] [FILES]   (defaults: build-web/site, 10 runs, 20 files)
import {readFile} from "node:fs/promises";

import {toneWav} from "../tests/platform/web/native_run.mjs";
import {ReaderThread} from "../tests/platform/web/reader_thread.mjs";

const [site = "build-web/site", runs = "10", fileCount = "20"] = process.argv.slice(2);
const folder = new URL(`${site}/worker/`, new URL(`file://${process.cwd()}/`));

let firstRead = null;  // when the run asked the reader for its first file

globalThis.self = Object.assign(new EventTarget(), {location: {href: folder.href}});
// The worker's reader: the site's own reader.js.
globalThis.Worker = class extends ReaderThread {
  constructor(url) {
    super(new URL(url, folder), () => (firstRead ??= performance.now()));
  }
};
globalThis.fetch = async (url) => new Response(await readFile(new URL(url, folder)),
                                               {headers: {"content-type": "application/wasm"}});
const waiting = new Map();  // run -> what to do with its messages
globalThis.onmessage = null;
globalThis.postMessage = (message) => waiting.get(message.run)?.(message);
await import(new URL("worker.js", folder).href);
const send = (data) => globalThis.onmessage({data});

// Mono 16-bit WAV files of 4 KB that the converter converts.
const wav = toneWav({rate: 44100, bits: 16, frames: 2000});
const files = Array.from({length: Number(fileCount)}, (_, index) =>
  ({file: new File([wav], `s${index}.wav`), path: `s${index}.wav`}));
send({type: "pick", files, folders: []});

// One run: the time to its first file's start, when it asks the reader for
// the file's bytes, and to its end.
function timedRun(run) {
  return new Promise((resolve, reject) => {
    firstRead = null;
    const sent = performance.now();
    waiting.set(run, (message) => {
      if (message.type === "failed") reject(new Error(message.message));
      if (message.type === "done") resolve({started: firstRead - sent, whole: performance.now() - sent});
    });
    send({type: "run", run, args: ["*.wav", "5"]});
  });
}

const times = [];
for (let run = 1; run <= Number(runs); ++run) times.push(await timedRun(run));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const later = times.slice(1);
console.log(`${fileCount} files of 4 KB, ${runs} runs in one worker (ms from the run message):`);
console.log(`  first run:   start ${times[0].started.toFixed(2)}, whole run ${times[0].whole.toFixed(2)}`);
console.log(`  second run:  start ${times[1].started.toFixed(2)}, whole run ${times[1].whole.toFixed(2)}`);
console.log(`  later runs:  start median ${median(later.map(({started}) => started)).toFixed(2)}` +
            ` (${Math.min(...later.map(({started}) => started)).toFixed(2)} to` +
            ` ${Math.max(...later.map(({started}) => started)).toFixed(2)}),` +
            ` whole run median ${median(later.map(({whole}) => whole)).toFixed(2)}`);
process.exit(0);
