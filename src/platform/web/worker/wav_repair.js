// A WAV file that the converter refuses for its channels, its bits, its
// compression, the extensible header or a wrong length in its header,
// rewritten so that the converter takes it: a mono PCM WAV file at the
// file's own sample rate, with the channels mixed to 16 bits
// (sample_decoding.js). A mono 8- or 16-bit PCM file whose header alone is
// refused keeps its samples byte for byte under a plain header.
//
// repairWav(file) takes a Blob (read slice by slice, so that a file of any
// size needs about two slices of memory; the new file's pieces go into
// Blobs, which the browser may keep on disk) or the bytes of a file, and
// resolves to one of
//   {kind: "as-is"}                      the converter takes the file as it is, or skips it
//   {kind: "repaired", blob, change}     change: what was changed, "stereo, 24-bit: mixed to mono 16-bit"
//   {kind: "undecodable", reason}        refused, and not decoded here: the refusal stands
import {readLayout} from "./wav_layout.js";
import {mixerFor} from "./sample_decoding.js";

// The samples are read this many bytes at a time, in whole frames.
const SLICE_BYTES = 1024 * 1024;
// Every so many pieces of the new file are joined into one Blob, so that a
// large file is made of a few hundred Blobs, not of thousands.
const PIECES_JOINED = 64;
// The converter takes data chunks below 2 GiB.
const LARGEST_DATA = 0x7fffffff - 44 - 1;

// Names of the formats most often met among those not decoded here.
const FORMAT_NAMES = new Map([[0x0002, "MS ADPCM"], [0x0011, "IMA ADPCM"], [0x0031, "GSM 6.10"], [0x0055, "MP3"]]);

function sourceOf(file) {
  if (file instanceof Blob) {
    return {
      size: file.size,
      // A file that changed or went away since it was picked: what arrived stands.
      read: (offset, length) => file.slice(offset, offset + length).arrayBuffer().then(
        (buffer) => new Uint8Array(buffer), () => new Uint8Array(0)),
    };
  }
  const bytes = file instanceof ArrayBuffer ? new Uint8Array(file) : new Uint8Array(file.buffer, file.byteOffset, file.byteLength);
  return {size: bytes.length, read: async (offset, length) => bytes.subarray(offset, offset + length)};
}

function encodingName({encoding, bits}) {
  switch (encoding) {
    case "float": return `${bits}-bit float`;
    case "alaw": return "A-law";
    case "mulaw": return "µ-law";
    default: return `${bits}-bit`;
  }
}

// Why the samples of a refused file cannot be decoded here, or null.
function undecodable(format, data) {
  if (format.encoding === null) {
    const tag = format.tag.toString(16).toUpperCase().padStart(4, "0");
    return `${FORMAT_NAMES.get(format.tag) ?? `format 0x${tag}`} cannot be decoded`;
  }
  if (mixerFor(format) === null) return `${encodingName(format)} samples cannot be decoded`;
  if (format.channels === 0) return "a file without channels cannot be decoded";
  // Readers guess at such files: 24-bit samples in 32 bits, or a wrong alignment.
  if (format.encoding === "pcm" && !format.extensible && format.bits === 24 && format.blockAlign === 4 * format.channels) {
    return "24-bit samples in 32-bit frames are ambiguous";
  }
  if (data === null) return "no data chunk found";
  if (copyOf(format, data).dataBytes > LARGEST_DATA) return "a mono copy would take 2 GiB or more";
  return null;
}

// Samples that need no decoding: only the header changes.
const keepsSamples = (format) =>
  format.encoding === "pcm" && format.channels === 1 && (format.bits === 8 || format.bits === 16);

// The new file's samples: how many, and their bytes. Whole frames only, as
// readers take them: a partial frame at the end is left out.
function copyOf(format, data) {
  const frames = Math.floor(data.size / (format.sampleBytes * format.channels));
  const sampleBytes = keepsSamples(format) ? format.sampleBytes : 2;
  return {frames, sampleBytes, dataBytes: frames * sampleBytes};
}

// What was changed, as "stereo, 24-bit: mixed to mono 16-bit": what the file
// had that the new one has not, then what was done.
function changeOf(refusals, format) {
  const kept = keepsSamples(format);
  const changed = [];
  if (format.channels === 2) changed.push("stereo");
  if (format.channels > 2) changed.push(`${format.channels} channels`);
  if (!kept && !(format.encoding === "pcm" && format.bits === 16)) changed.push(encodingName(format));
  if (format.extensible) changed.push("extensible header");
  if (refusals.length) changed.push("wrong length in header");
  const done = format.channels > 1 ? "mixed to mono 16-bit" : kept ? "header rewritten" : "converted to 16-bit";
  return `${changed.join(", ")}: ${done}`;
}

const storeU16 = (bytes, at, value) => {
  bytes[at] = value & 0xff;
  bytes[at + 1] = (value >>> 8) & 0xff;
};
const storeU32 = (bytes, at, value) => {
  storeU16(bytes, at, value & 0xffff);
  storeU16(bytes, at + 2, value >>> 16);
};
const storeTag = (bytes, at, tag) => bytes.set([...tag].map((character) => character.charCodeAt(0)), at);

// The 44-byte header of a mono PCM file: the RIFF size counts the pad byte
// behind odd data.
function plainHeader(rate, sampleBytes, dataBytes) {
  const header = new Uint8Array(44);
  storeTag(header, 0, "RIFF");
  storeU32(header, 4, 36 + dataBytes + (dataBytes & 1));
  storeTag(header, 8, "WAVE");
  storeTag(header, 12, "fmt ");
  storeU32(header, 16, 16);
  storeU16(header, 20, 1);
  storeU16(header, 22, 1);
  storeU32(header, 24, rate);
  storeU32(header, 28, (rate * sampleBytes) % 2 ** 32);
  storeU16(header, 32, sampleBytes);
  storeU16(header, 34, 8 * sampleBytes);
  storeTag(header, 36, "data");
  storeU32(header, 40, dataBytes);
  return header;
}

function blobPieces() {
  const joined = [];
  let pieces = [];
  return {
    add(bytes) {
      pieces.push(new Blob([bytes]));
      if (pieces.length === PIECES_JOINED) {
        joined.push(new Blob(pieces));
        pieces = [];
      }
    },
    blob: () => new Blob([...joined, ...pieces], {type: "audio/wav"}),
  };
}

// The new file, or null when the samples could not all be read. The next
// slice is on its way while one is mixed.
async function rewrite(source, format, data) {
  const mix = keepsSamples(format) ? (bytes) => bytes : mixerFor(format);
  const frameBytes = format.sampleBytes * format.channels;
  const {frames, sampleBytes, dataBytes} = copyOf(format, data);
  const pieces = blobPieces();
  pieces.add(plainHeader(format.rate, sampleBytes, dataBytes));
  const framesPerSlice = Math.max(1, Math.floor(SLICE_BYTES / frameBytes));
  const slice = (frame) => {
    const count = Math.min(framesPerSlice, frames - frame);
    return {count, bytes: source.read(data.start + frame * frameBytes, count * frameBytes)};
  };
  let next = slice(0);
  for (let frame = 0; frame < frames; frame += framesPerSlice) {
    const {count, bytes} = next;
    if (frame + framesPerSlice < frames) next = slice(frame + framesPerSlice);
    const arrived = await bytes;
    if (arrived.length !== count * frameBytes) return null;
    pieces.add(mix(arrived, count));
  }
  if (dataBytes & 1) pieces.add(new Uint8Array(1));
  return pieces.blob();
}

export async function repairWav(file) {
  const source = sourceOf(file);
  const {refusals, format, data} = await readLayout(source);
  if (format === null) return {kind: "as-is"};
  const reason = undecodable(format, data);
  if (reason !== null) return {kind: "undecodable", reason};
  const blob = await rewrite(source, format, data);
  if (blob === null) return {kind: "undecodable", reason: "the samples could not all be read"};
  return {kind: "repaired", blob, change: changeOf(refusals, format)};
}
