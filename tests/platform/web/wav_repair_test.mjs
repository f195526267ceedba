// Refused WAV files rewritten so that the converter takes them, under Node's
// test runner: libsndfile writes the originals and reads them back for the
// reference (make_wav_fixtures.py, Debian's python3-soundfile and
// python3-numpy), and the native converter (krivelan in KRIVELAN_NATIVE_BUILD,
// default: build, the normal preset's folder) turns each repaired file into
// an XI file one to one:
//   node --test tests/platform/web/wav_repair_test.mjs
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import path from "node:path";
import test from "node:test";
import {fileURLToPath} from "node:url";

import {decodeXi} from "../../../src/platform/web/site/xi_file.js";
import {repairWav} from "../../../src/platform/web/worker/wav_repair.js";

const root = fileURLToPath(new URL("../../../", import.meta.url));
const converter = path.resolve(process.env.KRIVELAN_NATIVE_BUILD ?? "build", "krivelan");
// Debian's own Python, which has the Debian packages' modules.
const python = process.env.KRIVELAN_PYTHON ?? "/usr/bin/python3";

const wav = (name, container, subtype, channels, rate, frames, more = {}) =>
  ({name, container, subtype, channels, rate, frames, ...more});

// Each with the native converter's refusal of the original, the change the
// repair reports and the bits of the copy. The 24-bit file spans several
// slices of the reading.
const REPAIRED = [
  [wav("STEREO16", "WAV", "PCM_16", 2, 44100, 3001), "only mono-WAV's supported", "stereo: mixed to mono 16-bit"],
  [wav("STEREO24", "WAV", "PCM_24", 2, 48000, 200001), "only mono-WAV's supported",
   "stereo, 24-bit: mixed to mono 16-bit"],
  [wav("FLOAT32", "WAV", "FLOAT", 1, 44100, 3001), "only 8 and 16 bit-WAV's supported",
   "32-bit float: converted to 16-bit"],
  [wav("ALAW", "WAV", "ALAW", 1, 8000, 3001), "only uncompressed WAV's supported", "A-law: converted to 16-bit"],
  [wav("MULAW", "WAV", "ULAW", 1, 8000, 3001), "only uncompressed WAV's supported", "µ-law: converted to 16-bit"],
  [wav("EXTENS24", "WAVEX", "PCM_24", 1, 96000, 3001), "only 8 and 16 bit-WAV's supported",
   "24-bit, extensible header: converted to 16-bit"],
  [wav("STEREO8", "WAV", "PCM_U8", 2, 22050, 3001), "only mono-WAV's supported", "stereo, 8-bit: mixed to mono 16-bit"],
  [wav("SIX64", "WAV", "DOUBLE", 6, 44100, 3001), "only mono-WAV's supported",
   "6 channels, 64-bit float: mixed to mono 16-bit"],
  [wav("LONGRIFF", "WAV", "PCM_16", 1, 44100, 3001, {edit: "riff_counts_8_more"}), "wrong filesize in header",
   "wrong length in header: header rewritten"],
  [wav("APPENDED", "WAV", "PCM_32", 2, 44100, 3001, {edit: "appended"}), "wrong filesize in header",
   "stereo, 32-bit, wrong length in header: mixed to mono 16-bit"],
  [wav("TRUNCATD", "WAV", "PCM_16", 2, 44100, 3001, {edit: "truncated"}), "wrong filesize in header",
   "stereo, wrong length in header: mixed to mono 16-bit"],
  [wav("PADCHUNK", "WAV", "PCM_16", 2, 44100, 3001, {edit: "odd_chunk_padded"}), "only mono-WAV's supported",
   "stereo: mixed to mono 16-bit"],
  [wav("ODDCHUNK", "WAV", "PCM_16", 2, 44100, 3001, {edit: "odd_chunk_unpadded"}), "only mono-WAV's supported",
   "stereo: mixed to mono 16-bit"],
  // Its samples stay 8-bit: the copy is the original under a plain header.
  [wav("UNPADDED", "WAV", "PCM_U8", 1, 11025, 3001, {edit: "pad_byte_not_counted"}), "wrong filesize in header",
   "wrong length in header: header rewritten", 8],
];
const UNDECODABLE = [
  [wav("IMA", "WAV", "IMA_ADPCM", 2, 22050, 3001), "IMA ADPCM cannot be decoded"],
  [wav("WIDE24", "WAV", "PCM_24", 2, 44100, 3001, {edit: "block_align_32"}),
   "24-bit samples in 32-bit frames are ambiguous"],
  [wav("NODATA", "WAV", "PCM_16", 2, 44100, 3001, {edit: "data_renamed"}), "no data chunk found"],
];
const TAKEN = wav("MONO16", "WAV", "PCM_16", 1, 44100, 3001);

const scratch = mkdtempSync(path.join(tmpdir(), "krivelan-wav-repair-"));
test.after(() => rmSync(scratch, {recursive: true, force: true}));
const cases = [...REPAIRED.map(([layout]) => layout), ...UNDECODABLE.map(([layout]) => layout), TAKEN];
execFileSync(python, [path.join(root, "tests/platform/web/make_wav_fixtures.py"), scratch],
             {input: JSON.stringify(cases)});

const original = (name) => readFileSync(path.join(scratch, `${name}.wav`));

function reference(name) {
  const bytes = readFileSync(path.join(scratch, `${name}.ref`));
  return Array.from({length: bytes.length / 2}, (_, i) => bytes.readInt16LE(2 * i));
}

// The native converter's report of one file, converted one to one in its own folder.
function convert(name, bytes) {
  const folder = mkdtempSync(path.join(scratch, `${name}-`));
  writeFileSync(path.join(folder, `${name}.WAV`), bytes);
  const report = execFileSync(converter, [`${name}.WAV`, "-1"], {cwd: folder, encoding: "utf8"});
  return {report, folder};
}

// Samples as 16-bit values: 8-bit ones are unsigned, silent at 128.
const sampleValues = (bytes, sampleBytes) =>
  Array.from({length: Math.floor(bytes.length / sampleBytes)},
             (_, i) => sampleBytes === 2 ? bytes.readInt16LE(2 * i) : (bytes[i] - 128) * 256);

// The repaired file's header, checked field by field, and its samples.
function readPlainWav(bytes, rate) {
  assert.equal(bytes.toString("latin1", 0, 4), "RIFF");
  assert.equal(bytes.readUInt32LE(4), bytes.length - 8);
  assert.equal(bytes.toString("latin1", 8, 16), "WAVEfmt ");
  const [fmtSize, tag, channels, storedRate] = [bytes.readUInt32LE(16), bytes.readUInt16LE(20),
                                                bytes.readUInt16LE(22), bytes.readUInt32LE(24)];
  assert.deepEqual({fmtSize, tag, channels, storedRate}, {fmtSize: 16, tag: 1, channels: 1, storedRate: rate});
  const bits = bytes.readUInt16LE(34);
  assert.equal(bytes.readUInt16LE(32), bits / 8);
  assert.equal(bytes.readUInt32LE(28), rate * bits / 8);
  assert.equal(bytes.toString("latin1", 36, 40), "data");
  const size = bytes.readUInt32LE(40);
  assert.equal(44 + size + (size & 1), bytes.length);
  return {bits, samples: sampleValues(bytes.subarray(44, 44 + size), bits / 8)};
}

// The XI file's samples as 16-bit WAV values. A tracker plays the complement
// of each 16-bit WAV sample (the converter stores them inverted, so that -1
// plays as 0), and 8-bit ones less 128.
function xiSamples(bytes) {
  const {bits, samples} = decodeXi(new Uint8Array(bytes));
  return {bits, samples: Array.from(samples, (played) => bits === 16 ? ~played : played * 256)};
}

// Equal to libsndfile's reading, sample for sample: the mix rounds as the
// reference does, so not even one step apart.
function assertSamples(got, want, what) {
  assert.equal(got.length, want.length, `${what}: the number of samples`);
  const at = got.findIndex((value, i) => value !== want[i]);
  assert.equal(at, -1, `${what}: sample ${at} is ${got[at]}, libsndfile reads ${want[at]}`);
}

for (const [layout, refusal, change, bits = 16] of REPAIRED) {
  test(`${layout.name}: refused with "${refusal}", repaired as "${change}", converted to the reference`, async () => {
    assert.ok(convert(layout.name, original(layout.name)).report.includes(`${refusal}!`));
    const result = await repairWav(new Blob([original(layout.name)]));
    assert.equal(result.kind, "repaired");
    assert.equal(result.change, change);
    const repaired = Buffer.from(await result.blob.arrayBuffer());
    const wanted = reference(layout.name);
    const kept = readPlainWav(repaired, layout.rate);
    assert.equal(kept.bits, bits);
    assertSamples(kept.samples, wanted, "the repaired file");

    const {report, folder} = convert(layout.name, repaired);
    assert.match(report, /idiot mode/);
    const xi = xiSamples(readFileSync(path.join(folder, `${layout.name}.XI`)));
    assert.equal(xi.bits, kept.bits);
    assertSamples(xi.samples, wanted, "the XI file");
  });
}

test("a refused file whose samples are not decoded here is not rewritten, and the reason says why", async () => {
  for (const [layout, reason] of UNDECODABLE) {
    assert.deepEqual(await repairWav(new Blob([original(layout.name)])), {kind: "undecodable", reason}, layout.name);
  }
});

test("a file the converter takes, or skips, is left as it is, given as a Blob or as bytes", async () => {
  const mono = original(TAKEN.name);
  assert.deepEqual(await repairWav(new Blob([mono])), {kind: "as-is"});
  assert.deepEqual(await repairWav(new Uint8Array(mono)), {kind: "as-is"});
  assert.deepEqual(await repairWav(new TextEncoder().encode("RIFX not a WAVE file")), {kind: "as-is"});
  assert.deepEqual(await repairWav(new ArrayBuffer(0)), {kind: "as-is"});
});

test("bytes and a Blob of the same file give the same repair", async () => {
  const stereo = original("STEREO16");
  const fromBytes = await repairWav(stereo.buffer.slice(stereo.byteOffset, stereo.byteOffset + stereo.length));
  const fromBlob = await repairWav(new Blob([stereo]));
  assert.equal(fromBytes.change, fromBlob.change);
  assert.deepEqual(Buffer.from(await fromBytes.blob.arrayBuffer()), Buffer.from(await fromBlob.blob.arrayBuffer()));
});
