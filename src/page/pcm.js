// Sample arrays as the picture and the player take them: signed values in an
// Int8Array (8-bit data) or an Int16Array (16-bit data), silence at 0.

// Typed arrays keep their values in the machine's byte order.
const LITTLE_ENDIAN = new Uint8Array(Uint16Array.of(1).buffer)[0] === 1;

// A WAV file's data bytes as samples: 8-bit data are unsigned bytes, silent
// at 128; 16-bit data are signed little-endian words, which a
// little-endian machine takes as they are, in place, where they lie on a
// word's boundary. An odd last byte of 16-bit data is no whole sample and is
// left out.
export function pcmSamples(bytes, bits) {
  if (bits === 8) return Int8Array.from(bytes, (byte) => byte - 128);
  if (LITTLE_ENDIAN && bytes.byteOffset % 2 === 0) {
    return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length >> 1);
  }
  const samples = new Int16Array(bytes.length >> 1);
  for (let i = 0; i < samples.length; ++i) samples[i] = bytes[2 * i] | (bytes[2 * i + 1] << 8);
  return samples;
}

// The samples of a Blob of WAV data, a slice at a time, so that no more
// than a slice is held: an async iterable of sample arrays (pcmSamples).
// A slice holds whole samples. Data no longer than a slice are read as they
// are: a slice costs the browser as much as the read of a small file.
export const SLICE_BYTES = 4 * 1024 * 1024;
export async function* pcmPieces(blob, bits) {
  const whole = blob.size <= SLICE_BYTES;
  for (let at = 0; at < blob.size; at += SLICE_BYTES) {
    const slice = whole ? blob : blob.slice(at, at + SLICE_BYTES);
    yield pcmSamples(new Uint8Array(await slice.arrayBuffer()), bits);
  }
}

// The value that stands for full scale in a sample array: 1 for floating
// point, the first value beyond the largest for whole numbers.
export function fullScaleOf(samples) {
  if (samples instanceof Int8Array) return 128;
  if (samples instanceof Int16Array) return 32768;
  return 1;
}
