// What a WAV file's header says, read twice over: as the converter's WAV
// reader judges it (the tags, the length, the format block, in that order),
// and as a sound library reads it (the encoding, the frame size and where
// the samples lie), so that a refused file can be decoded and rewritten.
//
// A source is {size, read(offset, length)}: read resolves to the bytes
// there, fewer at the end of the file. Only the header and the chunk
// headers are read here, never the samples.

// The format block: the 16 bytes at offset 20 that the converter checks.
const FORMAT_BLOCK = 20;
const FORMAT_TAG = 20;
const CHANNELS = 22;
const SAMPLE_RATE = 24;
const BLOCK_ALIGN = 32;
const BITS_PER_SAMPLE = 34;
// The extensible format's own fields, behind the format block: its sub-format
// is a GUID whose first two bytes are the format tag it stands for.
const EXTENSIBLE_FORMAT_SIZE = 40;
const SUB_FORMAT = 44;
const GUID_TAIL = [0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71];
const HEADER_BYTES = SUB_FORMAT + 16;

const FORMAT_PCM = 1;
const FORMAT_FLOAT = 3;
const FORMAT_ALAW = 6;
const FORMAT_MULAW = 7;
const FORMAT_EXTENSIBLE = 0xfffe;
const ENCODINGS = new Map([[FORMAT_PCM, "pcm"], [FORMAT_FLOAT, "float"], [FORMAT_ALAW, "alaw"], [FORMAT_MULAW, "mulaw"]]);

// Chunk headers are read through a window of the file this long, so that a
// walk over many small chunks costs one read per window, not one per chunk.
const WINDOW_BYTES = 64 * 1024;
const CHUNK_HEADER = 8;

const loadU16 = (bytes, at) => bytes[at] | (bytes[at + 1] << 8);
const loadU32 = (bytes, at) => (loadU16(bytes, at) | (loadU16(bytes, at + 2) << 16)) >>> 0;
const hasTag = (bytes, at, tag) => [...tag].every((character, i) => bytes[at + i] === character.charCodeAt(0));

// Bytes the file does not hold count as zero, as they do for the converter.
async function readPadded(source, offset, length) {
  const padded = new Uint8Array(length);
  padded.set(await source.read(offset, length));
  return padded;
}

// What the converter makes of the header: null for a file it skips (not a
// RIFF WAVE file with its format chunk first), else the reasons it refuses
// the file for, each one that holds. A file with none of them is taken as
// it is, whatever the rest of it holds.
function converterRefusals(header, size) {
  if (!hasTag(header, 0, "RIFF") || !hasTag(header, 8, "WAVE") || !hasTag(header, 12, "fmt ")) return null;
  const bits = loadU16(header, BITS_PER_SAMPLE);
  return {
    length: size !== ((loadU32(header, 4) + 8) >>> 0),
    compression: loadU16(header, FORMAT_TAG) !== FORMAT_PCM,
    bits: bits !== 8 && bits !== 16,
    channels: loadU16(header, CHANNELS) !== 1,
  };
}

// The format as a sound library decodes it: the encoding ("pcm", "float",
// "alaw", "mulaw"; null for one that is not decoded here) and the bytes of
// one sample, which follow from the bits as in every reader of the format,
// whatever the block alignment says.
function formatOf(header, fmtSize) {
  let tag = loadU16(header, FORMAT_TAG);
  const extensible = tag === FORMAT_EXTENSIBLE;
  if (extensible) {
    const known = fmtSize >= EXTENSIBLE_FORMAT_SIZE && GUID_TAIL.every((byte, i) => header[SUB_FORMAT + 2 + i] === byte);
    tag = known ? loadU16(header, SUB_FORMAT) : 0;
  }
  const bits = loadU16(header, BITS_PER_SAMPLE);
  const encoding = ENCODINGS.get(tag) ?? null;
  return {
    tag,
    extensible,
    encoding,
    channels: loadU16(header, CHANNELS),
    bits,
    blockAlign: loadU16(header, BLOCK_ALIGN),
    sampleBytes: encoding === "alaw" || encoding === "mulaw" ? 1 : Math.ceil(bits / 8),
    rate: loadU32(header, SAMPLE_RATE),  // whatever it holds: the converter judges it
  };
}

// One walk over the chunks behind the format chunk to the end of the file,
// with or without RIFF pad bytes behind odd-sized chunks (some writers
// leave them out): the data chunk's body, never longer than the file holds.
async function walkToData(source, start, padded) {
  let held = {start: 0, bytes: new Uint8Array(0)};
  for (let position = start; position + CHUNK_HEADER <= source.size;) {
    if (position < held.start || position + CHUNK_HEADER > held.start + held.bytes.length) {
      held = {start: position, bytes: await source.read(position, WINDOW_BYTES)};
    }
    const at = position - held.start;
    const size = loadU32(held.bytes, at + 4);
    const body = position + CHUNK_HEADER;
    if (hasTag(held.bytes, at, "data")) return {start: body, size: Math.min(size, source.size - body)};
    position = body + size + (padded ? size & 1 : 0);
  }
  return null;
}

// The header of source as the converter judges it and, for a file it
// refuses, as a decoder reads it: {refusals, format, data}. refusals is null
// for a file the converter skips; format and data are null for a file it
// does not refuse, data also when no data chunk is found.
export async function readLayout(source) {
  const header = await readPadded(source, 0, HEADER_BYTES);
  const refusals = converterRefusals(header, source.size);
  if (refusals === null || !Object.values(refusals).some(Boolean)) return {refusals, format: null, data: null};
  const fmtSize = loadU32(header, 16);
  const behindFormat = FORMAT_BLOCK + fmtSize;
  const data = await walkToData(source, behindFormat, true) ?? await walkToData(source, behindFormat, false);
  return {refusals, format: formatOf(header, fmtSize), data};
}
