// Sample arrays as the picture and the player take them: signed values in an
// Int8Array (8-bit data) or an Int16Array (16-bit data), silence at 0.

// A WAV file's data bytes as samples: 8-bit data are unsigned bytes, silent
// at 128; 16-bit data are signed little-endian words. An odd last byte of
// 16-bit data is no whole sample and is left out.
export function pcmSamples(bytes, bits) {
  if (bits === 8) return Int8Array.from(bytes, (byte) => byte - 128);
  const samples = new Int16Array(bytes.length >> 1);
  for (let i = 0; i < samples.length; ++i) samples[i] = bytes[2 * i] | (bytes[2 * i + 1] << 8);
  return samples;
}

// The value that stands for full scale in a sample array: 1 for floating
// point, the first value beyond the largest for whole numbers.
export function fullScaleOf(samples) {
  if (samples instanceof Int8Array) return 128;
  if (samples instanceof Int16Array) return 32768;
  return 1;
}
