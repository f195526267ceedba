// A finished file's record as the converter's web layer lays it out in the
// program's memory (src/platform/web/file_records.cpp): one block of fixed
// fields, little-endian, a text being its address and its length in bytes,
// a count of bytes 64 bits. Read while the call that brings it lasts.

const WAV_NAME = 0;
const XI_NAME = 8;
const OUTCOME = 16;
const MESSAGE = 24;
const CHANGE = 32;
const STORED_LOOP = 40;
const DATA_START = 48;
const DATA_SIZE = 56;
const SAMPLE_RATE = 64;
const CUT_SAMPLES = 68;
const LOOP_START = 72;
const LOOP_END = 76;
const BITS = 80;
const COPIED = 82;
const RECORD_BYTES = 84;

// What can become of a file, by the names the converter gives them
// (FileOutcome); every record holds one of these strings.
const OUTCOMES = new Set(["cut", "loop", "one to one", "no zero crossing", "max amp", "wav refused", "invalid rate",
                          "can't write", "can't read"]);
const interned = new Map([...OUTCOMES].map((name) => [name, name]));

const decoder = new TextDecoder();

// heap: the program's memory as bytes; at: where the block begins. Gives
// {wavName, xiName, bits, sampleRate, dataStart, dataSize, outcome, message,
// cutSamples, change, changed, storedLoop, loopStart, loopEnd}; an outcome of
// another name is a fault between the two sides and throws.
export function decodeFileRecord(heap, at) {
  const view = new DataView(heap.buffer, heap.byteOffset + at, RECORD_BYTES);
  const number = (field) => view.getUint32(field, true);
  const bytes = (field) => number(field) + number(field + 4) * 2 ** 32;
  const text = (field) => decoder.decode(heap.subarray(number(field), number(field) + number(field + 4)));
  const wavName = text(WAV_NAME);
  const outcome = interned.get(text(OUTCOME));
  if (outcome === undefined) throw new Error(`the record of ${wavName} has an unknown outcome "${text(OUTCOME)}"`);
  return {wavName, xiName: text(XI_NAME), bits: view.getUint16(BITS, true), sampleRate: view.getInt32(SAMPLE_RATE, true),
          dataStart: bytes(DATA_START), dataSize: bytes(DATA_SIZE), outcome, message: text(MESSAGE),
          cutSamples: number(CUT_SAMPLES), change: text(CHANGE), changed: view.getUint8(COPIED) !== 0,
          storedLoop: text(STORED_LOOP), loopStart: number(LOOP_START), loopEnd: number(LOOP_END)};
}
