// Reading an XI instrument file of the kind the converter and krivelan-pack
// write: the 298-byte instrument part (its name, the keymap, the sample
// count), then the 40-byte header of each of its 1 to 16 samples, then each
// sample's data in the same order, as differences between neighbouring
// samples, 8 or 16 bits, with no loop, a forward or a ping-pong loop. What
// is not such a file is refused with the reason, as an XiFileError.
//
//   readXiHeader(bytes) -> {name, keymap, samples: [{sampleName, bits, length, loopType,
//                           loopStart, loopLength, relativeNote, finetune}]}
//   await decodeXiStart(blob, frames) -> the same, each sample with its values, up to frames long
//
// bytes is a Uint8Array (or an ArrayBuffer); readXiHeader needs only the
// headers' bytes (at most LONGEST_XI_HEADER of them). keymap gives each of
// the 96 keys (C-0 is 0, C-5 is 60) the number of the sample it plays. The
// lengths and loop positions count sample frames (the file counts bytes);
// loopType is "none", "forward" or "ping-pong". values is an Int8Array or an
// Int16Array of the values a tracker plays; it holds fewer than length
// frames when the file ends before the data its header announces.

const INSTRUMENT_PART_SIZE = 298;
const SAMPLE_HEADER_SIZE = 40;
const MAX_SAMPLES = 16;
export const XI_HEADER_SIZE = INSTRUMENT_PART_SIZE + SAMPLE_HEADER_SIZE;
export const LONGEST_XI_HEADER = INSTRUMENT_PART_SIZE + MAX_SAMPLES * SAMPLE_HEADER_SIZE;

const SIGNATURE = "Extended Instrument: ";
const SEPARATOR_BYTE = 0x1a;
const VERSION = 0x0102;
// Players that know compressed samples take this value behind the relative
// note as the mark of ADPCM data.
const ADPCM_MARK = 0xad;

// Offsets from the start of the file.
const INSTRUMENT_NAME = 21;
const NAME_SIZE = 22;
const SEPARATOR = 43;
const VERSION_WORD = 64;
const KEYMAP = 66;
const KEYMAP_SIZE = 96;
const SAMPLE_COUNT = 296;
// Offsets within a sample's header.
const SAMPLE_LENGTH = 0;
const LOOP_START = 4;
const LOOP_LENGTH = 8;
const FINETUNE = 13;
const SAMPLE_TYPE = 14;
const RELATIVE_NOTE = 16;
const PACKING = 17;
const SAMPLE_NAME = 18;

// The sample type byte: the loop kind in bits 0 and 1, 16-bit data in bit 4.
const LOOP_KIND_BITS = 0x03;
const LOOP_TYPES = ["none", "forward", "ping-pong"];
const SIXTEEN_BIT = 0x10;

export class XiFileError extends Error {
  constructor(reason) {
    super(reason);
    this.name = "XiFileError";
  }
}

const u16 = (bytes, at) => bytes[at] | (bytes[at + 1] << 8);
const u32 = (bytes, at) => (u16(bytes, at) | (u16(bytes, at + 2) << 16)) >>> 0;
const s8 = (bytes, at) => (bytes[at] << 24) >> 24;
const hex = (value, digits) => `0x${value.toString(16).toUpperCase().padStart(digits, "0")}`;
const headerAt = (index) => INSTRUMENT_PART_SIZE + index * SAMPLE_HEADER_SIZE;

// A name field's text: up to its first zero byte, without the blanks around
// it (the converter puts one blank ahead of the sample name and fills up with
// blanks).
function textField(bytes, at) {
  const field = bytes.subarray(at, at + NAME_SIZE);
  const end = field.indexOf(0);
  return new TextDecoder().decode(end < 0 ? field : field.subarray(0, end)).trim();
}

function asBytes(bytes) {
  return bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes;
}

// The checks of one sample's header; the first that fails gives the reason,
// which names the sample as of says.
function sampleRefusal(header, of) {
  const type = header[SAMPLE_TYPE];
  if ((type & ~(LOOP_KIND_BITS | SIXTEEN_BIT)) !== 0 || (type & LOOP_KIND_BITS) >= LOOP_TYPES.length) {
    return `sample type ${hex(type, 2)}${of}: only no loop, a forward or a ping-pong loop, 8 or 16 bits`;
  }
  if (header[PACKING] === ADPCM_MARK) return `compressed (ADPCM) sample data${of}`;
  if (u32(header, LOOP_START) + u32(header, LOOP_LENGTH) > u32(header, SAMPLE_LENGTH)) {
    return `a loop that ends beyond the sample${of}`;
  }
  return null;
}

// Every check the file must pass, in the order of the layout; the first that
// fails gives the reason.
function refusal(bytes) {
  if (bytes.length < XI_HEADER_SIZE) return `shorter than an XI header (${bytes.length} bytes)`;
  if (String.fromCharCode(...bytes.subarray(0, SIGNATURE.length)) !== SIGNATURE) return "no XI signature";
  if (bytes[SEPARATOR] !== SEPARATOR_BYTE) return "no 0x1A byte behind the instrument name";
  const version = u16(bytes, VERSION_WORD);
  if (version !== VERSION) return `XI version ${hex(version, 4)}, not 0x0102`;
  const count = u16(bytes, SAMPLE_COUNT);
  if (count < 1 || count > MAX_SAMPLES) return `an instrument of ${count} samples, not 1 to ${MAX_SAMPLES}`;
  if (bytes.length < headerAt(count)) return `shorter than the headers of ${count} samples (${bytes.length} bytes)`;
  const key = bytes.subarray(KEYMAP, KEYMAP + KEYMAP_SIZE).findIndex((sample) => sample >= count);
  if (key >= 0) return `key ${key} plays sample ${bytes[KEYMAP + key]} of ${count}`;
  for (let index = 0; index < count; ++index) {
    const reason = sampleRefusal(bytes.subarray(headerAt(index), headerAt(index + 1)),
                                 count > 1 ? ` (sample ${index + 1})` : "");
    if (reason) return reason;
  }
  return null;
}

function sampleHeader(header) {
  const bits = header[SAMPLE_TYPE] & SIXTEEN_BIT ? 16 : 8;
  const frameBytes = bits / 8;
  const loopLength = Math.floor(u32(header, LOOP_LENGTH) / frameBytes);
  // A loop of no length is none, as trackers take it.
  const loopType = loopLength > 0 ? LOOP_TYPES[header[SAMPLE_TYPE] & LOOP_KIND_BITS] : "none";
  return {
    sampleName: textField(header, SAMPLE_NAME),
    bits,
    length: Math.floor(u32(header, SAMPLE_LENGTH) / frameBytes),
    loopType,
    loopStart: loopType === "none" ? 0 : Math.floor(u32(header, LOOP_START) / frameBytes),
    loopLength: loopType === "none" ? 0 : loopLength,
    relativeNote: s8(header, RELATIVE_NOTE),
    finetune: s8(header, FINETUNE),
  };
}

export function readXiHeader(bytes) {
  bytes = asBytes(bytes);
  const reason = refusal(bytes);
  if (reason) throw new XiFileError(reason);
  const count = u16(bytes, SAMPLE_COUNT);
  return {
    name: textField(bytes, INSTRUMENT_NAME),
    keymap: bytes.slice(KEYMAP, KEYMAP + KEYMAP_SIZE),
    samples: Array.from({length: count},
                        (_, index) => sampleHeader(bytes.subarray(headerAt(index), headerAt(index + 1)))),
  };
}

// Each sample is the one before plus the stored difference, from 0, in the
// sample's width.
function rebuild8(data, frames) {
  const values = new Int8Array(frames);
  let value = 0;
  for (let i = 0; i < frames; ++i) {
    value = ((value + data[i]) << 24) >> 24;
    values[i] = value;
  }
  return values;
}

function rebuild16(data, frames) {
  const values = new Int16Array(frames);
  let value = 0;
  for (let i = 0; i < frames; ++i) {
    value = ((value + u16(data, 2 * i)) << 16) >> 16;
    values[i] = value;
  }
  return values;
}

// Where each sample's data lie in the file: behind the headers, each
// sample's after those of the one before, as its header counts their bytes.
function dataSpans(bytes, count) {
  let at = headerAt(count);
  return Array.from({length: count}, (_, index) => {
    const span = {at, length: u32(bytes, headerAt(index) + SAMPLE_LENGTH)};
    at += span.length;
    return span;
  });
}

function withValues(header, data) {
  const frames = Math.min(header.length, Math.floor(data.length / (header.bits / 8)));
  return {...header, values: header.bits === 16 ? rebuild16(data, frames) : rebuild8(data, frames)};
}

// An XI file held as a Blob, each sample with its values decoded only up to
// its first frames frames, so that a very long sample is played from its
// start without the whole file read into memory (Infinity decodes it
// whole). A loop that those frames do not hold whole is left out: the start
// plays once through.
export async function decodeXiStart(blob, frames) {
  const head = new Uint8Array(await blob.slice(0, LONGEST_XI_HEADER).arrayBuffer());
  const instrument = readXiHeader(head);
  const spans = dataSpans(head, instrument.samples.length);
  const samples = [];
  for (const [index, header] of instrument.samples.entries()) {
    const {at, length} = spans[index];
    const kept = Math.min(length, frames * (header.bits / 8));
    const data = new Uint8Array(await blob.slice(at, at + kept).arrayBuffer());
    const looped = header.loopStart + header.loopLength <= frames;
    samples.push(withValues(looped ? header : {...header, loopType: "none", loopStart: 0, loopLength: 0}, data));
  }
  return {...instrument, samples};
}
