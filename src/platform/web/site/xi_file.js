// Reading an XI instrument file of the kind the converter writes: a 338-byte
// header (the instrument part and one sample header), then the sample data
// as differences between neighbouring samples, 8 or 16 bits, with no loop or
// a forward loop. What is not such a file is refused with the reason, as an
// XiFileError.
//
//   readXiHeader(bytes) -> {name, sampleName, bits, length, loopType,
//                           loopStart, loopLength, relativeNote, finetune}
//   decodeXi(bytes)     -> the same and samples
//
// bytes is a Uint8Array (or an ArrayBuffer); readXiHeader needs only the
// header's bytes. The lengths and loop positions count sample frames (the
// file counts bytes). samples is an Int8Array or an Int16Array of the values
// a tracker plays; it holds fewer than length frames when the file ends
// before the data its header announces.

export const XI_HEADER_SIZE = 338;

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
const SAMPLE_COUNT = 296;
const SAMPLE_LENGTH = 298;
const LOOP_START = 302;
const LOOP_LENGTH = 306;
const FINETUNE = 311;
const SAMPLE_TYPE = 312;
const RELATIVE_NOTE = 314;
const PACKING = 315;
const SAMPLE_NAME = 316;

// The sample type byte: the loop kind in bits 0 and 1, 16-bit data in bit 4.
const LOOP_KIND_BITS = 0x03;
const FORWARD_LOOP = 1;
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

// Every check the file must pass, in the order of the layout; the first that
// fails gives the reason.
function refusal(bytes) {
  if (bytes.length < XI_HEADER_SIZE) return `shorter than an XI header (${bytes.length} bytes)`;
  if (String.fromCharCode(...bytes.subarray(0, SIGNATURE.length)) !== SIGNATURE) return "no XI signature";
  if (bytes[SEPARATOR] !== SEPARATOR_BYTE) return "no 0x1A byte behind the instrument name";
  const version = u16(bytes, VERSION_WORD);
  if (version !== VERSION) return `XI version ${hex(version, 4)}, not 0x0102`;
  const samples = u16(bytes, SAMPLE_COUNT);
  if (samples !== 1) return `an instrument of ${samples} samples, not one`;
  const type = bytes[SAMPLE_TYPE];
  if ((type & ~(LOOP_KIND_BITS | SIXTEEN_BIT)) !== 0 || (type & LOOP_KIND_BITS) > FORWARD_LOOP) {
    return `sample type ${hex(type, 2)}: only no loop or a forward loop, 8 or 16 bits`;
  }
  if (bytes[PACKING] === ADPCM_MARK) return "compressed (ADPCM) sample data";
  const length = u32(bytes, SAMPLE_LENGTH);
  if (u32(bytes, LOOP_START) + u32(bytes, LOOP_LENGTH) > length) return "a loop that ends beyond the sample";
  return null;
}

export function readXiHeader(bytes) {
  bytes = asBytes(bytes);
  const reason = refusal(bytes);
  if (reason) throw new XiFileError(reason);
  const bits = bytes[SAMPLE_TYPE] & SIXTEEN_BIT ? 16 : 8;
  const frameBytes = bits / 8;
  const loopLength = Math.floor(u32(bytes, LOOP_LENGTH) / frameBytes);
  // A loop of no length is none, as trackers take it.
  const loopType = (bytes[SAMPLE_TYPE] & LOOP_KIND_BITS) === FORWARD_LOOP && loopLength > 0 ? "forward" : "none";
  return {
    name: textField(bytes, INSTRUMENT_NAME),
    sampleName: textField(bytes, SAMPLE_NAME),
    bits,
    length: Math.floor(u32(bytes, SAMPLE_LENGTH) / frameBytes),
    loopType,
    loopStart: loopType === "none" ? 0 : Math.floor(u32(bytes, LOOP_START) / frameBytes),
    loopLength: loopType === "none" ? 0 : loopLength,
    relativeNote: s8(bytes, RELATIVE_NOTE),
    finetune: s8(bytes, FINETUNE),
  };
}

// Each sample is the one before plus the stored difference, from 0, in the
// sample's width.
function rebuild8(data, frames) {
  const samples = new Int8Array(frames);
  let value = 0;
  for (let i = 0; i < frames; ++i) {
    value = ((value + data[i]) << 24) >> 24;
    samples[i] = value;
  }
  return samples;
}

function rebuild16(data, frames) {
  const samples = new Int16Array(frames);
  let value = 0;
  for (let i = 0; i < frames; ++i) {
    value = ((value + u16(data, 2 * i)) << 16) >> 16;
    samples[i] = value;
  }
  return samples;
}

export function decodeXi(bytes) {
  bytes = asBytes(bytes);
  const header = readXiHeader(bytes);
  const data = bytes.subarray(XI_HEADER_SIZE);
  const frames = Math.min(header.length, Math.floor(data.length / (header.bits / 8)));
  const samples = header.bits === 16 ? rebuild16(data, frames) : rebuild8(data, frames);
  return {...header, samples};
}
