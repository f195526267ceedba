// The tracker keyboard's layout, its note names, the rate rule, and what a
// key plays of an instrument of one or several samples, made by the native
// converter and krivelan-pack:
//   KRIVELAN_NATIVE_BUILD=build node --test tests/platform/web/tracker_keys_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {C4, C5, keyedSample, keysHint, noteName, noteOfKey, sampleRate, TRACKER_KEYS, TRACKER_ROWS} from
  "../../../src/page/tracker_keys.js";
import {readXiHeader} from "../../../src/page/xi_file.js";
import {convertedExamples, packed, toneWav} from "./native_run.mjs";

const press = (code, more = {}) => noteOfKey({code, target: {closest: () => null}, ...more});

test("two octaves: the lower row from Z as C-4, the upper row from Q as C-5, sharps on the row above", () => {
  const layout = Object.fromEntries(TRACKER_KEYS.map(({label, note}) => [label, noteName(note)]));
  assert.deepEqual(layout, {
    Z: "C-4", S: "C#4", X: "D-4", D: "D#4", C: "E-4", V: "F-4", G: "F#4", B: "G-4", H: "G#4", N: "A-4", J: "A#4", M: "B-4",
    Q: "C-5", 2: "C#5", W: "D-5", 3: "D#5", E: "E-5", R: "F-5", 5: "F#5", T: "G-5", 6: "G#5", Y: "A-5", 7: "A#5", U: "B-5",
  });
  assert.deepEqual(TRACKER_KEYS.map(({note}) => note), Array.from({length: 24}, (_, step) => C4 + step));
  for (const {code, note} of TRACKER_KEYS) assert.equal(press(code), note, code);
  assert.deepEqual(TRACKER_ROWS.flat(), TRACKER_KEYS);
  assert.equal(keysHint(), "Computer keys Z S X D C V G B H N J M play C-4 to B-4; "
                           + "Q 2 W 3 E R 5 T 6 Y 7 U play C-5 to B-5.");
});

test("a key plays no note when repeating, with a modifier, typed into a field, or off the two rows", () => {
  const inField = {closest: (selector) => (selector.includes("input") ? {} : null)};
  for (const more of [{repeat: true}, {ctrlKey: true}, {altKey: true}, {metaKey: true}, {isComposing: true},
                      {target: inField}]) {
    assert.equal(press("KeyQ", more), null, JSON.stringify(more));
  }
  for (const code of ["KeyA", "KeyI", "Digit1", "Digit4", "Comma", "Space"]) assert.equal(press(code), null, code);
  assert.equal(press("KeyQ", {shiftKey: true, target: null}), C5);
  assert.equal(press("KeyQ", {target: {}}), C5, "a target that is no element, such as the document");
});

test("the rate on C-5 for the converter's pitch bytes, and a semitone per note from there", () => {
  // relative note, finetune, and the rate a tracker plays on C-5.
  const rates = [[-12, 0, 8363], [0, 0, 16726], [-13, 30, 8001.2], [-7, -27, 11028.1], [5, -27, 22056.2],
                 [17, -27, 44112.3], [18, 32, 47996.4]];
  for (const [relativeNote, finetune, rate] of rates) {
    assert.ok(Math.abs(sampleRate({relativeNote, finetune}, C5) - rate) < 0.05, `${relativeNote} ${finetune}`);
  }
  const instrument = {relativeNote: 0, finetune: 0};
  assert.equal(sampleRate(instrument, C4), 8363);
  assert.ok(Math.abs(sampleRate(instrument, C5 + 2) / sampleRate(instrument, C5) - 2 ** (2 / 12)) < 1e-12);
  assert.equal(sampleRate({relativeNote: 0, finetune: 64}, C4), sampleRate({relativeNote: 0, finetune: 0}, C4 + 0.5));
});

const KEYS = Array.from({length: 96}, (_, key) => key);
const cents = (ratio) => 1200 * Math.log2(ratio);

test("each key of an instrument plays the sample of the nearest root, the recording at its pitch on its root", () => {
  // Roots C-5 (the smpl chunk's unity note), E-5 (the name's) and A-5 (the
  // smpl chunk's, which goes before the name's G).
  const files = {"Piano_C4.wav": toneWav({rate: 44100, bits: 16, unity: 60, loop: {type: 1, start: 1000, end: 1999}}),
                 "Piano_E4.wav": toneWav({rate: 22050, bits: 8}),
                 "Piano_G4.wav": toneWav({rate: 48000, bits: 16, unity: 69})};
  const instrument = readXiHeader(packed(["--stored", "--instruments"], files).made["PIANO.XI"]);
  const roots = [{root: 60, rate: 44100}, {root: 64, rate: 22050}, {root: 69, rate: 48000}];
  // Halfway between two roots, the upper one takes over.
  const nearest = (key) => (key < 62 ? 0 : key < 67 ? 1 : 2);
  for (const key of KEYS) {
    const {sample, rate} = keyedSample(instrument, key);
    const index = instrument.samples.indexOf(sample);
    assert.equal(index, nearest(key), `key ${noteName(key)}`);
    const {root, rate: recorded} = roots[index];
    const off = cents(rate / (recorded * 2 ** ((key - root) / 12)));
    assert.ok(Math.abs(off) < 1, `key ${noteName(key)}: ${off.toFixed(2)} cents from the recording's pitch`);
  }
});

test("every key of a converter's instrument plays its one sample at the key's rate", () => {
  const {piano} = convertedExamples();
  const instrument = readXiHeader(piano.xi);
  for (const key of KEYS) {
    const {sample, rate} = keyedSample(instrument, key);
    assert.equal(sample, instrument.samples[0]);
    assert.equal(rate, sampleRate(sample, key));
  }
  // The converter's pitch: the recorded speed on C-5.
  assert.ok(Math.abs(cents(keyedSample(instrument, C5).rate / piano.wav.rate)) < 1);
});
