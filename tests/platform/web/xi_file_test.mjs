// The page's XI reader, on XI files built here from the layout and on files
// the native converter writes:
//   KRIVELAN_NATIVE_BUILD=build node --test tests/platform/web/xi_file_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {pcmSamples} from "../../../src/page/pcm.js";
import {decodeXiStart, LONGEST_XI_HEADER, readXiHeader, XI_HEADER_SIZE, XiFileError} from "../../../src/page/xi_file.js";
import {convertedExamples, reportedCut} from "./native_run.mjs";

// An XI file as the converter and krivelan-pack lay it out: the instrument
// part, each sample's header, then each sample's data bytes, already coded;
// patch sets single bytes afterwards. A sample: {bits, data, loopBytes,
// loopStart (bytes), loopKind (1 forward, 2 ping-pong), relativeNote,
// finetune, name}.
function instrumentFile({name = "", keymap = [], samples, patch = {}}) {
  const headers = 298 + 40 * samples.length;
  const bytes = new Uint8Array(headers + samples.reduce((sum, {data = []}) => sum + data.length, 0));
  const view = new DataView(bytes.buffer);
  const text = (at, value) => bytes.set([...value].map((character) => character.charCodeAt(0)), at);
  text(0, "Extended Instrument: ");
  text(21, name);
  bytes[43] = 0x1a;
  text(44, "KRIVELAN            ");
  view.setUint16(64, 0x0102, true);
  bytes.set(keymap, 66);
  view.setUint16(296, samples.length, true);
  let dataAt = headers;
  samples.forEach((sample, index) => {
    const {bits = 8, data = [], loopBytes = 0, loopStart = 0, loopKind = 1, relativeNote = 0, finetune = 0} = sample;
    const at = 298 + 40 * index;
    view.setUint32(at, data.length, true);
    view.setUint32(at + 4, loopStart, true);
    view.setUint32(at + 8, loopBytes, true);
    bytes[at + 12] = 64;
    view.setInt8(at + 13, finetune);
    bytes[at + 14] = (loopBytes > 0 ? loopKind : 0) + (bits === 16 ? 16 : 0);
    bytes[at + 15] = 128;
    view.setInt8(at + 16, relativeNote);
    bytes[at + 17] = 11;
    text(at + 18, ` ${sample.name ?? "TEST.WAV"}`.padEnd(21, " "));
    bytes.set(data, dataAt);
    dataAt += data.length;
  });
  for (const [at, value] of Object.entries(patch)) bytes[at] = value;
  return bytes;
}

// An XI file of one sample, as the converter writes it.
const xiFile = ({patch, ...sample}) => instrumentFile({samples: [sample], patch});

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

// Every sample of an XI file decoded whole, as the page decodes a file's start.
const decodeXi = (bytes) => decodeXiStart(new Blob([bytes]), Infinity);

test("coded data rebuild to their samples, in the sample's width, wrapping around", async () => {
  const cases = [
    {bits: 8, data: [0x00, 0x10, 0xe0, 0x10], samples: [0, 16, -16, 0]},
    {bits: 8, data: [0x05, 0x0b, 0xe0, 0x10], samples: [5, 16, -16, 0]},
    {bits: 16, data: [0x00, 0x00, 0xd3, 0xfe, 0xf4, 0x01, 0x39, 0xff], samples: [0, -301, 199, 0]},
    {bits: 16, data: [0x9b, 0xff, 0x38, 0xff, 0xf4, 0x01, 0x39, 0xff], samples: [-101, -301, 199, 0]},
    {bits: 8, data: coded([127, -128, 127, -1], 8), samples: [127, -128, 127, -1]},
    {bits: 16, data: coded([32767, -32768, 0, -1, 32767], 16), samples: [32767, -32768, 0, -1, 32767]},
  ];
  for (const {bits, data, samples} of cases) {
    const [decoded] = (await decodeXi(xiFile({bits, data}))).samples;
    assert.ok(decoded.values instanceof (bits === 8 ? Int8Array : Int16Array));
    assert.deepEqual([...decoded.values], samples, `${bits}-bit ${data}`);
  }
});

test("the header's fields, its byte counts read as frames, and its signed pitch bytes", async () => {
  const file = xiFile({bits: 16, data: coded([1, 2, 3, 4, 5], 16), loopBytes: 10, relativeNote: -13, finetune: 30,
                       name: "ORGAN-LOOP.WAV"});
  const {samples: [{values, ...header}], ...instrument} = await decodeXi(file);
  assert.deepEqual(instrument, {name: "", keymap: new Uint8Array(96)});
  assert.deepEqual(header, {sampleName: "ORGAN-LOOP.WAV", bits: 16, length: 5, loopType: "forward",
                            loopStart: 0, loopLength: 5, relativeNote: -13, finetune: 30});
  const headers = {...instrument, samples: [header]};
  assert.deepEqual(readXiHeader(file.subarray(0, XI_HEADER_SIZE)), headers);
  assert.deepEqual(readXiHeader(file.buffer.slice(0, XI_HEADER_SIZE)), headers);
  const loopOf = (sample) => {
    const [{loopType, loopStart, loopLength}] = readXiHeader(xiFile(sample)).samples;
    return [loopType, loopStart, loopLength];
  };
  // A forward loop of no length is no loop, as trackers take it, and so are
  // loop bytes without the loop bit.
  assert.deepEqual(loopOf({data: [1, 2], patch: {312: 1}}), ["none", 0, 0]);
  assert.deepEqual(loopOf({data: [1, 2, 3, 4], loopBytes: 2, patch: {302: 2, 312: 0}}), ["none", 0, 0]);
  // Loops from inside the sample, in frames of two bytes; a ping-pong one.
  assert.deepEqual(loopOf({bits: 16, data: coded([1, 2, 3, 4, 5], 16), loopBytes: 6, loopStart: 4}), ["forward", 2, 3]);
  assert.deepEqual(loopOf({bits: 16, data: coded([1, 2, 3, 4, 5], 16), loopBytes: 4, loopStart: 2, loopKind: 2}),
                   ["ping-pong", 1, 2]);
  assert.deepEqual(loopOf({data: [1, 2, 3], loopBytes: 3, loopKind: 2}), ["ping-pong", 0, 3]);
  // A sample name that fills its 22 bytes, with no zero byte behind it.
  assert.equal(readXiHeader(xiFile({name: "A-NAME-OF-21-BYTES.WA"})).samples[0].sampleName, "A-NAME-OF-21-BYTES.WA");
});

test("an instrument of several samples: its name, its keymap, each sample's header and its own data in order", async () => {
  const keymap = Array.from({length: 96}, (_, key) => (key < 62 ? 0 : key < 66 ? 1 : 2));
  const samples = [
    {bits: 8, data: coded([5, -5, 7], 8), loopBytes: 2, loopStart: 1, relativeNote: 3, name: "PIANO_C4.WAV"},
    {bits: 16, data: coded([300, -300], 16), relativeNote: -1, finetune: -27, name: "PIANO_E4.WAV"},
    {bits: 16, data: coded([1, 2, 3, 4], 16), loopBytes: 4, loopStart: 4, loopKind: 2, name: "PIANO_G4.WAV"},
  ];
  const file = instrumentFile({name: "PIANO", keymap, samples});
  const decoded = await decodeXi(file);
  assert.equal(decoded.name, "PIANO");
  assert.deepEqual([...decoded.keymap], keymap);
  assert.deepEqual(decoded.samples.map(({sampleName, bits, length, loopType, loopStart, loopLength, relativeNote,
                                         finetune, values}) =>
    [sampleName, bits, length, loopType, loopStart, loopLength, relativeNote, finetune, [...values]]), [
    ["PIANO_C4.WAV", 8, 3, "forward", 1, 2, 3, 0, [5, -5, 7]],
    ["PIANO_E4.WAV", 16, 2, "none", 0, 0, -1, -27, [300, -300]],
    ["PIANO_G4.WAV", 16, 4, "ping-pong", 2, 2, 0, 0, [1, 2, 3, 4]],
  ]);
  // The headers alone, of up to 16 samples, are what a picture reads.
  const headers = readXiHeader(file.subarray(0, LONGEST_XI_HEADER));
  assert.deepEqual(headers.samples.map(({sampleName}) => sampleName), ["PIANO_C4.WAV", "PIANO_E4.WAV", "PIANO_G4.WAV"]);
  const sixteen = instrumentFile({samples: Array.from({length: 16}, (_, at) => ({data: [at], name: `S${at}`}))});
  assert.equal(LONGEST_XI_HEADER, sixteen.length - 16);
  assert.deepEqual((await decodeXi(sixteen)).samples.map(({values}) => values[0]), Array.from({length: 16}, (_, at) => at));
  // Data cut short end the sample they fall in; the samples behind it are empty.
  const cut = await decodeXi(file.subarray(0, file.length - 10));
  assert.deepEqual(cut.samples.map(({values}) => [...values]), [[5, -5, 7], [300], []]);
});

test("the start of each sample, read from a Blob: its first frames, its loop where they hold it whole", async () => {
  const samples = [
    {bits: 8, data: coded([5, -5, 7, 9, -9], 8), loopBytes: 2, loopStart: 1},
    {bits: 16, data: coded([300, -300, 1, 2, 3], 16), loopBytes: 4, loopStart: 4, loopKind: 2},
    {bits: 16, data: coded([7, 8], 16), loopBytes: 2, loopStart: 2},
  ];
  const blob = new Blob([instrumentFile({keymap: [0, 1, 2], samples})]);
  const shown = (decoded) => decoded.samples.map(({length, loopType, loopStart, loopLength, values}) =>
    [length, loopType, loopStart, loopLength, [...values]]);
  // Frames kept: what each sample's values and loop are.
  const cases = [
    [3, [[5, "forward", 1, 2, [5, -5, 7]], [5, "none", 0, 0, [300, -300, 1]], [2, "forward", 1, 1, [7, 8]]]],
    [4, [[5, "forward", 1, 2, [5, -5, 7, 9]], [5, "ping-pong", 2, 2, [300, -300, 1, 2]], [2, "forward", 1, 1, [7, 8]]]],
    [2, [[5, "none", 0, 0, [5, -5]], [5, "none", 0, 0, [300, -300]], [2, "forward", 1, 1, [7, 8]]]],
  ];
  for (const [frames, expected] of cases) {
    assert.deepEqual(shown(await decodeXiStart(blob, frames)), expected, `${frames} frames`);
  }
  const whole = await decodeXiStart(blob, 100);
  assert.deepEqual(whole, await decodeXi(instrumentFile({keymap: [0, 1, 2], samples})));
});

test("what is not an XI file of the converter's kind is refused with the reason", () => {
  const refused = [
    [new Uint8Array(337), /shorter than an XI header \(337 bytes\)/],
    [xiFile({patch: {0: 0x65}}), /no XI signature/],
    [xiFile({patch: {43: 0x20}}), /no 0x1A byte/],
    [xiFile({patch: {64: 0x01}}), /XI version 0x0101, not 0x0102/],
    [xiFile({patch: {64: 0x0a}}), /XI version 0x010A, not 0x0102/],
    [xiFile({patch: {296: 0}}), /an instrument of 0 samples, not 1 to 16/],
    [instrumentFile({samples: Array(17).fill({})}), /an instrument of 17 samples, not 1 to 16/],
    [xiFile({patch: {296: 2}}), /shorter than the headers of 2 samples \(338 bytes\)/],
    [instrumentFile({samples: [{}, {}], keymap: [0, 1, 2]}), /key 2 plays sample 2 of 2/],
    [xiFile({patch: {[66 + 95]: 1}}), /key 95 plays sample 1 of 1/],
    [xiFile({data: [1, 2], loopBytes: 2, patch: {312: 3}}), /sample type 0x03: only no loop, a forward or a ping-pong/],
    [xiFile({patch: {312: 0x20}}), /sample type 0x20/],
    [instrumentFile({samples: [{}, {}, {}], patch: {[298 + 80 + 14]: 0x40}}), /sample type 0x40 \(sample 3\)/],
    [xiFile({patch: {315: 0xad}}), /compressed \(ADPCM\) sample data$/],
    [instrumentFile({samples: [{}, {}], patch: {[298 + 40 + 17]: 0xad}}), /compressed \(ADPCM\) sample data \(sample 2\)/],
    [xiFile({data: [1, 2, 3, 4], loopBytes: 4, patch: {302: 1}}), /a loop that ends beyond the sample$/],
    [instrumentFile({samples: [{data: [1, 2]}, {data: [1, 2], loopBytes: 2, loopStart: 1}]}),
     /a loop that ends beyond the sample \(sample 2\)/],
  ];
  for (const [file, reason] of refused) {
    assert.throws(() => readXiHeader(file), (error) => error instanceof XiFileError && error.name === "XiFileError" &&
                  reason.test(error.message), String(reason));
  }
});

test("the native converter's files decode to the WAV's data from the cut on", async () => {
  const {piano, organ} = convertedExamples();

  // 16-bit: stored as the complement of the WAV's words, from a zero
  // crossing, whose first sample is made silent.
  const cut = reportedCut(piano.line);
  const pianoWav = pcmSamples(piano.wav.data, 16);
  const {samples: [pianoXi], ...pianoInstrument} = await decodeXi(piano.xi);
  assert.deepEqual({...pianoInstrument, ...pianoXi, values: undefined},
                   {name: "", keymap: new Uint8Array(96), sampleName: "PIANO.WAV", bits: 16, length: pianoWav.length - cut,
                    loopType: "none", loopStart: 0, loopLength: 0, relativeNote: 17, finetune: -27, values: undefined});
  assert.equal(pianoXi.values.length, pianoXi.length);
  assert.equal(pianoXi.values[0], 0);
  assert.ok(pianoXi.values.every((sample, i) => i === 0 || sample === ~pianoWav[cut + i]));

  // 8-bit, a prepared loop: uncut, less its last frame, looped whole.
  const organWav = pcmSamples(organ.wav.data, 8);
  const [organXi] = (await decodeXi(organ.xi)).samples;
  assert.match(organ.line, /loop "detected"/);
  assert.deepEqual([organXi.bits, organXi.loopType, organXi.loopStart, organXi.loopLength, organXi.relativeNote,
                    organXi.finetune], [8, "forward", 0, organWav.length - 1, 5, -27]);
  assert.deepEqual(organXi.values, organWav.subarray(0, organWav.length - 1));
});
