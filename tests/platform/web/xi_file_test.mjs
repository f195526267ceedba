// The page's XI reader, on XI files built here from the layout and on files
// the native converter writes:
//   KRIVELAN_NATIVE_BUILD=build node --test tests/platform/web/xi_file_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {pcmSamples} from "../../../src/platform/web/site/pcm.js";
import {decodeXi, readXiHeader, XI_HEADER_SIZE, XiFileError} from "../../../src/platform/web/site/xi_file.js";
import {convertedExamples, reportedCut} from "./native_run.mjs";

// An XI file as the converter lays it out, around data bytes already coded;
// patch sets single bytes afterwards.
function xiFile({bits = 8, data = [], loopBytes = 0, relativeNote = 0, finetune = 0, name = "TEST.WAV", patch = {}}) {
  const bytes = new Uint8Array(XI_HEADER_SIZE + data.length);
  const view = new DataView(bytes.buffer);
  const text = (at, value) => bytes.set([...value].map((character) => character.charCodeAt(0)), at);
  text(0, "Extended Instrument: ");
  bytes[43] = 0x1a;
  text(44, "KRIVELAN            ");
  view.setUint16(64, 0x0102, true);
  view.setUint16(296, 1, true);
  view.setUint32(298, data.length, true);
  view.setUint32(306, loopBytes, true);
  bytes[310] = 64;
  view.setInt8(311, finetune);
  bytes[312] = (loopBytes > 0 ? 1 : 0) + (bits === 16 ? 16 : 0);
  bytes[313] = 128;
  view.setInt8(314, relativeNote);
  bytes[315] = 11;
  text(316, ` ${name}`.padEnd(21, " "));
  bytes.set(data, XI_HEADER_SIZE);
  for (const [at, value] of Object.entries(patch)) bytes[at] = value;
  return bytes;
}

// Samples coded as the XI format stores them: each one's difference from the
// one before, from 0.
function coded(samples, bits) {
  const bytes = [];
  let previous = 0;
  for (const sample of samples) {
    const difference = sample - previous;
    previous = sample;
    if (bits === 8) bytes.push(difference & 0xff);
    else bytes.push(difference & 0xff, (difference >> 8) & 0xff);
  }
  return bytes;
}

test("coded data rebuild to their samples, in the sample's width, wrapping around", () => {
  const cases = [
    {bits: 8, data: [0x00, 0x10, 0xe0, 0x10], samples: [0, 16, -16, 0]},
    {bits: 8, data: [0x05, 0x0b, 0xe0, 0x10], samples: [5, 16, -16, 0]},
    {bits: 16, data: [0x00, 0x00, 0xd3, 0xfe, 0xf4, 0x01, 0x39, 0xff], samples: [0, -301, 199, 0]},
    {bits: 16, data: [0x9b, 0xff, 0x38, 0xff, 0xf4, 0x01, 0x39, 0xff], samples: [-101, -301, 199, 0]},
    {bits: 8, data: coded([127, -128, 127, -1], 8), samples: [127, -128, 127, -1]},
    {bits: 16, data: coded([32767, -32768, 0, -1, 32767], 16), samples: [32767, -32768, 0, -1, 32767]},
  ];
  for (const {bits, data, samples} of cases) {
    const decoded = decodeXi(xiFile({bits, data}));
    assert.ok(decoded.samples instanceof (bits === 8 ? Int8Array : Int16Array));
    assert.deepEqual([...decoded.samples], samples, `${bits}-bit ${data}`);
  }
});

test("the header's fields, its byte counts read as frames, and its signed pitch bytes", () => {
  const file = xiFile({bits: 16, data: coded([1, 2, 3, 4, 5], 16), loopBytes: 10, relativeNote: -13, finetune: 30,
                       name: "ORGAN-LOOP.WAV"});
  const {samples, ...header} = decodeXi(file);
  assert.deepEqual(header, {name: "", sampleName: "ORGAN-LOOP.WAV", bits: 16, length: 5, loopType: "forward",
                            loopStart: 0, loopLength: 5, relativeNote: -13, finetune: 30});
  assert.deepEqual(readXiHeader(file.subarray(0, XI_HEADER_SIZE)), header);
  assert.deepEqual(readXiHeader(file.buffer.slice(0, XI_HEADER_SIZE)), header);
  // A forward loop of no length is no loop, as trackers take it, and so are
  // loop bytes without the loop bit.
  const unlooped = readXiHeader(xiFile({data: [1, 2], patch: {312: 1}}));
  assert.deepEqual([unlooped.loopType, unlooped.loopStart, unlooped.loopLength], ["none", 0, 0]);
  const loopBytesAlone = readXiHeader(xiFile({data: [1, 2, 3, 4], loopBytes: 2, patch: {302: 2, 312: 0}}));
  assert.deepEqual([loopBytesAlone.loopType, loopBytesAlone.loopStart, loopBytesAlone.loopLength], ["none", 0, 0]);
  // A loop from inside the sample, in frames of two bytes.
  const inside = readXiHeader(xiFile({bits: 16, data: coded([1, 2, 3, 4, 5], 16), loopBytes: 6, patch: {302: 4}}));
  assert.deepEqual([inside.loopType, inside.loopStart, inside.loopLength], ["forward", 2, 3]);
  // A sample name that fills its 22 bytes, with no zero byte behind it.
  assert.equal(readXiHeader(xiFile({name: "A-NAME-OF-21-BYTES.WA"})).sampleName, "A-NAME-OF-21-BYTES.WA");
});

test("a file that ends before the data its header announces gives the samples it holds", () => {
  const file = xiFile({bits: 16, data: coded([100, 200, 300], 16)}).subarray(0, XI_HEADER_SIZE + 5);
  const decoded = decodeXi(file);
  assert.equal(decoded.length, 3);
  assert.deepEqual([...decoded.samples], [100, 200]);
});

test("what is not an XI file of the converter's kind is refused with the reason", () => {
  const refused = [
    [new Uint8Array(337), /shorter than an XI header \(337 bytes\)/],
    [xiFile({patch: {0: 0x65}}), /no XI signature/],
    [xiFile({patch: {43: 0x20}}), /no 0x1A byte/],
    [xiFile({patch: {64: 0x01}}), /XI version 0x0101, not 0x0102/],
    [xiFile({patch: {64: 0x0a}}), /XI version 0x010A, not 0x0102/],
    [xiFile({patch: {296: 2}}), /an instrument of 2 samples, not one/],
    [xiFile({patch: {296: 0}}), /an instrument of 0 samples, not one/],
    [xiFile({data: [1, 2], loopBytes: 2, patch: {312: 2}}), /sample type 0x02/],
    [xiFile({patch: {312: 0x20}}), /sample type 0x20/],
    [xiFile({patch: {315: 0xad}}), /compressed \(ADPCM\)/],
    [xiFile({data: [1, 2, 3, 4], loopBytes: 4, patch: {302: 1}}), /a loop that ends beyond the sample/],
  ];
  for (const [file, reason] of refused) {
    assert.throws(() => decodeXi(file), (error) => error instanceof XiFileError && error.name === "XiFileError" &&
                  reason.test(error.message), String(reason));
  }
});

test("the native converter's files decode to the WAV's data from the cut on", () => {
  const {piano, organ} = convertedExamples();

  // 16-bit: stored as the complement of the WAV's words, from a zero
  // crossing, whose first sample is made silent.
  const cut = reportedCut(piano.line);
  const pianoWav = pcmSamples(piano.wav.data, 16);
  const pianoXi = decodeXi(piano.xi);
  assert.deepEqual({...pianoXi, samples: undefined},
                   {name: "", sampleName: "PIANO.WAV", bits: 16, length: pianoWav.length - cut, loopType: "none",
                    loopStart: 0, loopLength: 0, relativeNote: 17, finetune: -27, samples: undefined});
  assert.equal(pianoXi.samples.length, pianoXi.length);
  assert.equal(pianoXi.samples[0], 0);
  assert.ok(pianoXi.samples.every((sample, i) => i === 0 || sample === ~pianoWav[cut + i]));

  // 8-bit, a prepared loop: uncut, less its last frame, looped whole.
  const organWav = pcmSamples(organ.wav.data, 8);
  const organXi = decodeXi(organ.xi);
  assert.match(organ.line, /loop "detected"/);
  assert.deepEqual([organXi.bits, organXi.loopType, organXi.loopStart, organXi.loopLength, organXi.relativeNote,
                    organXi.finetune], [8, "forward", 0, organWav.length - 1, 5, -27]);
  assert.deepEqual(organXi.samples, organWav.subarray(0, organWav.length - 1));
});
