// A finished file's record laid out as the converter's web layer lays it
// out in its memory (src/platform/web/file_records.cpp), for the tests that
// play the program: recordBlock(record) gives the memory and where the
// block begins, as the host's fileFinished(heap, at) is called.
const encoder = new TextEncoder();
const TEXTS = [["wavName", 0], ["xiName", 8], ["outcome", 16], ["message", 24], ["change", 32], ["storedLoop", 40]];
const BLOCK_BYTES = 84;

export function recordBlock(record) {
  const texts = TEXTS.map(([field, at]) => [encoder.encode(record[field] ?? ""), at]);
  const heap = new Uint8Array(BLOCK_BYTES + texts.reduce((sum, [bytes]) => sum + bytes.length, 0) + 8);
  const at = 8;  // where the block stands, so that no text starts at 0
  const view = new DataView(heap.buffer, at, BLOCK_BYTES);
  let free = at + BLOCK_BYTES;
  for (const [bytes, field] of texts) {
    heap.set(bytes, free);
    view.setUint32(field, free, true);
    view.setUint32(field + 4, bytes.length, true);
    free += bytes.length;
  }
  const setBytes = (field, value) => {
    view.setUint32(field, value % 2 ** 32, true);
    view.setUint32(field + 4, Math.floor(value / 2 ** 32), true);
  };
  setBytes(48, record.dataStart ?? 0);
  setBytes(56, record.dataSize ?? 0);
  view.setInt32(64, record.sampleRate ?? 0, true);
  view.setUint32(68, record.cutSamples ?? 0, true);
  view.setUint32(72, record.loopStart ?? 0, true);
  view.setUint32(76, record.loopEnd ?? 0, true);
  view.setUint16(80, record.bits ?? 0, true);
  view.setUint8(82, record.changed ? 1 : 0);
  return {heap, at};
}
