// Benchmark of rewriting refused WAV files for the converter (not a test),
// under Node: a stereo file of MEBIBYTES in 16 and in 24 bits, read from
// disk as a Blob, and mixed to mono 16 bits. Prints the time and rate of
// each, the size of the new file and the peak of the live JavaScript heap
// and array buffers while it is made, which under Node hold the new file's
// Blobs too (a browser keeps a Blob's bytes outside the page, on disk when
// they are large): the peak less the new file is what the rewriting holds.
//   node --expose-gc bench/wav_repair.mjs [MEBIBYTES]     (default: 1024)
import {openAsBlob} from "node:fs";
import {mkdtemp, open, rm} from "node:fs/promises";
import {tmpdir} from "node:os";
import path from "node:path";

import {repairWav} from "../src/platform/web/worker/wav_repair.js";

const mebibytes = Number(process.argv[2] ?? 1024);
const MIB = 1024 * 1024;

function header(bits, dataBytes) {
  const bytes = Buffer.alloc(44);
  bytes.write("RIFF", 0, "latin1");
  bytes.writeUInt32LE(36 + dataBytes, 4);
  bytes.write("WAVEfmt ", 8, "latin1");
  bytes.writeUInt32LE(16, 16);
  bytes.writeUInt16LE(1, 20);
  bytes.writeUInt16LE(2, 22);
  bytes.writeUInt32LE(44100, 24);
  bytes.writeUInt32LE(44100 * 2 * bits / 8, 28);
  bytes.writeUInt16LE(2 * bits / 8, 32);
  bytes.writeUInt16LE(bits, 34);
  bytes.write("data", 36, "latin1");
  bytes.writeUInt32LE(dataBytes, 40);
  return bytes;
}

// Noise, written a mebibyte at a time.
async function writeStereo(file, bits) {
  const frameBytes = 2 * bits / 8;
  const dataBytes = Math.floor(mebibytes * MIB / frameBytes) * frameBytes;
  const handle = await open(file, "w");
  await handle.write(header(bits, dataBytes));
  const piece = Buffer.alloc(MIB);
  for (let i = 0; i < piece.length; ++i) piece[i] = (i * 2654435761) >>> 24;
  for (let written = 0; written < dataBytes; written += piece.length) {
    await handle.write(piece, 0, Math.min(piece.length, dataBytes - written));
  }
  await handle.close();
}

const liveBytes = () => {
  globalThis.gc();
  const {heapUsed, arrayBuffers} = process.memoryUsage();
  return heapUsed + arrayBuffers;
};

async function seconds(file) {
  const start = performance.now();
  const {change} = await repairWav(await openAsBlob(file));
  return {seconds: (performance.now() - start) / 1000, change};
}

// A second run, with the live memory sampled as it goes.
async function peakLive(file) {
  const before = liveBytes();
  let peak = 0;
  const sample = () => { peak = Math.max(peak, liveBytes() - before); };
  const sampler = setInterval(sample, 20);
  const {blob} = await repairWav(await openAsBlob(file));
  clearInterval(sampler);
  sample();
  return {peak, size: blob.size};
}

const scratch = await mkdtemp(path.join(tmpdir(), "krivelan-repair-bench-"));
try {
  console.log(`${"file".padEnd(24)} ${"s".padStart(7)} ${"MiB/s".padStart(6)} ${"new MiB".padStart(8)} ` +
              `${"peak MiB".padStart(9)}  change`);
  for (const bits of [16, 24]) {
    const file = path.join(scratch, `stereo${bits}.wav`);
    await writeStereo(file, bits);
    const timed = await seconds(file);
    const {peak, size} = await peakLive(file);
    const name = `stereo ${bits}-bit ${mebibytes} MiB`;
    console.log(`${name.padEnd(24)} ${timed.seconds.toFixed(2).padStart(7)} ${(mebibytes / timed.seconds).toFixed(0).padStart(6)} ` +
                `${(size / MIB).toFixed(1).padStart(8)} ${(peak / MIB).toFixed(1).padStart(9)}  ${timed.change}`);
    await rm(file);
  }
} finally {
  await rm(scratch, {recursive: true, force: true});
}
