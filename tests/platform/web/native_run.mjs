// The native converter's run on the example files, for the tests of the
// page's modules: the example generator writes the WAV files into a scratch
// folder and the converter turns them into XI files there. The build is
// KRIVELAN_NATIVE_BUILD (default: build, the normal preset's folder) and
// must hold krivelan and krivelan_examples.
import {execFileSync} from "node:child_process";
import {mkdtempSync, readFileSync, rmSync} from "node:fs";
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
