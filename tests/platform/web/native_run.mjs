// The native converter's run on the example files, for the tests of the
// page's modules: the example generator writes the WAV files into a scratch
// folder and the converter turns them into XI files there; and an instrument
// that krivelan-pack makes of files named by note. The build is
// KRIVELAN_NATIVE_BUILD (default: build, the normal preset's folder) and
// must hold krivelan, krivelan-pack and krivelan_examples.
import {execFileSync} from "node:child_process";
import {mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import path from "node:path";

const build = path.resolve(process.env.KRIVELAN_NATIVE_BUILD ?? "build");

// A WAV file's rate, bits and data bytes, from its format and data chunks.
function wavOf(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const wav = {};
  for (let at = 12; at + 8 <= bytes.length; at += 8 + view.getUint32(at + 4, true)) {
    const id = String.fromCharCode(...bytes.subarray(at, at + 4));
    const size = view.getUint32(at + 4, true);
    if (id === "fmt ") Object.assign(wav, {rate: view.getUint32(at + 12, true), bits: view.getUint16(at + 22, true)});
    if (id === "data") return {...wav, data: bytes.subarray(at + 8, at + 8 + size)};
  }
  throw new Error("no data chunk");
}

// The converted examples: each XI file's bytes and its WAV file, and the
// report's line for each by the WAV's name as the report shows it.
export function convertedExamples() {
  const folder = mkdtempSync(path.join(tmpdir(), "krivelan-audition-"));
  try {
    execFileSync(path.join(build, "krivelan_examples"), [folder]);
    const report = execFileSync(path.join(build, "krivelan"), ["*.wav"], {cwd: folder, encoding: "utf8"});
    const lines = new Map(report.split("\n").filter((line) => line.trim()).map((line) =>
      [line.trim().split(/\s/)[0], line]));
    const file = (name) => new Uint8Array(readFileSync(path.join(folder, name)));
    return {
      piano: {xi: file("PIANO.XI"), wav: wavOf(file("piano.wav")), line: lines.get("PIANO.WAV")},
      organ: {xi: file("ORGAN-LOOP.XI"), wav: wavOf(file("organ-loop.wav")), line: lines.get("ORGAN-L~.WAV")},
    };
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}

// The number of samples the report says were cut, or null.
export function reportedCut(line) {
  const match = /cutted samples:\s*(\d+)/.exec(line);
  return match ? Number(match[1]) : null;
}

const ascii = (text) => [...text].map((character) => character.charCodeAt(0));

function joined(parts) {
  const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// A RIFF chunk: its id, its length and its body, padded to an even length.
function chunk(id, body) {
  const bytes = new Uint8Array(8 + body.length + (body.length % 2));
  bytes.set(ascii(id));
  new DataView(bytes.buffer).setUint32(4, body.length, true);
  bytes.set(body, 8);
  return bytes;
}

const words32 = (...numbers) => new Uint8Array(new Uint32Array(numbers).buffer);
const words16 = (...numbers) => new Uint8Array(new Uint16Array(numbers).buffer);

// A PCM WAV file of a tone of 50-frame periods behind some silence, mono
// unless told (each channel the same), with a sampler chunk (smpl) when a
// unity note or a loop {type, start, end: the last frame played} is given.
export function toneWav({rate, bits, frames = 4000, silence = 200, unity = null, loop = null, channels = 1}) {
  const full = bits === 16 ? 32767 : 127;
  const values = Array.from({length: frames * channels}, (_, sample) => {
    const at = Math.floor(sample / channels);
    return at < silence ? 0 : Math.round(0.5 * full * Math.sin((2 * Math.PI * (at - silence)) / 50));
  });
  const data = bits === 16 ? new Uint8Array(new Int16Array(values).buffer) : Uint8Array.from(values, (v) => v + 128);
  const frameBytes = (bits / 8) * channels;
  const format = joined([words16(1, channels), words32(rate, rate * frameBytes), words16(frameBytes, bits)]);
  const chunks = [chunk("fmt ", format)];
  if (unity !== null || loop) {
    const loops = loop ? [0, loop.type, loop.start, loop.end, 0, 0] : [];
    chunks.push(chunk("smpl", words32(0, 0, Math.round(1e9 / rate), unity ?? 60, 0, 0, 0, loop ? 1 : 0, 0, ...loops)));
  }
  chunks.push(chunk("data", data));
  const body = joined(chunks);
  return joined([chunk("RIFF", joined([new Uint8Array(ascii("WAVE")), body]))]);
}

// krivelan-pack's run with options on WAV files ({name: bytes}) in a
// scratch folder: its report, and the XI files it made, by name.
export function packed(options, files) {
  const folder = mkdtempSync(path.join(tmpdir(), "krivelan-pack-"));
  try {
    for (const [name, bytes] of Object.entries(files)) writeFileSync(path.join(folder, name), bytes);
    const report = execFileSync(path.join(build, "krivelan-pack"), [...options, "*.wav"], {cwd: folder, encoding: "utf8"});
    const made = {};
    for (const name of readdirSync(folder).filter((name) => name.endsWith(".XI"))) {
      made[name] = new Uint8Array(readFileSync(path.join(folder, name)));
    }
    return {report, made};
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}
