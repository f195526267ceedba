// Sample frames of a WAV file turned into one 16-bit channel, as a sound
// library reads them: every sample is taken to full scale (integers scaled,
// floats times 32768, A-law and µ-law through the G.711 tables), the
// channels are mixed to their mean, which is rounded to the nearest value,
// half to even so that a mix of two channels gains no offset, and clipped.
// No dither, no resampling.

// The G.711 expansions to 16 bits, for every byte.
function alawValue(byte) {
  const code = byte ^ 0x55;
  const segment = (code >> 4) & 7;
  const step = ((code & 0x0f) << 4) + (segment === 0 ? 8 : 0x108);
  const magnitude = segment > 1 ? step << (segment - 1) : step;
  return code & 0x80 ? magnitude : -magnitude;
}

function mulawValue(byte) {
  const code = ~byte & 0xff;
  const magnitude = ((((code & 0x0f) << 3) + 0x84) << ((code >> 4) & 7)) - 0x84;
  return code & 0x80 ? -magnitude : magnitude;
}

const tableOf = (expand) => Float64Array.from({length: 256}, (_, byte) => expand(byte));
const ALAW = tableOf(alawValue);
const MULAW = tableOf(mulawValue);

// Readers of one sample at a byte offset, in steps of 16-bit full scale.
const PCM_READERS = [
  null,
  (view, at) => (view.getUint8(at) - 128) * 256,  // 8-bit WAV data are unsigned
  (view, at) => view.getInt16(at, true),
  (view, at) => (view.getUint16(at, true) + view.getInt8(at + 2) * 65536) / 256,
  (view, at) => view.getInt32(at, true) / 65536,
];
const FLOAT_READERS = new Map([
  [4, (view, at) => view.getFloat32(at, true) * 32768],
  [8, (view, at) => view.getFloat64(at, true) * 32768],
]);

function sampleReader(encoding, sampleBytes) {
  switch (encoding) {
    case "pcm": return PCM_READERS[sampleBytes] ?? null;
    case "float": return FLOAT_READERS.get(sampleBytes) ?? null;
    case "alaw": return (view, at) => ALAW[view.getUint8(at)];
    case "mulaw": return (view, at) => MULAW[view.getUint8(at)];
    default: return null;
  }
}

// A value that is not a number (a float file can hold one) becomes silence.
export function toSixteenBits(value) {
  if (Number.isNaN(value)) return 0;
  const clipped = Math.min(Math.max(value, -32768), 32767);
  const rounded = Math.round(clipped);  // rounds halves up
  return rounded - clipped === 0.5 && rounded % 2 !== 0 ? rounded - 1 : rounded;
}

// A mixer for frames of format ({encoding, sampleBytes, channels}), or null
// when its samples cannot be decoded: mix(bytes, frames) returns the
// frames' 16-bit values as little-endian bytes.
export function mixerFor(format) {
  const read = sampleReader(format.encoding, format.sampleBytes);
  if (read === null) return null;
  const {channels, sampleBytes} = format;
  return (bytes, frames) => {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const mixed = new Uint8Array(frames * 2);
    let at = 0;
    for (let frame = 0; frame < frames; ++frame) {
      let sum = 0;
      for (let channel = 0; channel < channels; ++channel, at += sampleBytes) sum += read(view, at);
      const value = toSixteenBits(sum / channels);
      mixed[2 * frame] = value & 0xff;
      mixed[2 * frame + 1] = (value >> 8) & 0xff;
    }
    return mixed;
  };
}
