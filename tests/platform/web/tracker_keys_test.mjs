// The tracker keyboard's layout, its note names and the rate rule:
//   node --test tests/platform/web/tracker_keys_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {C4, C5, noteName, noteOfKey, sampleRate, TRACKER_KEYS} from "../../../src/platform/web/site/tracker_keys.js";

const press = (code, more = {}) => noteOfKey({code, target: {closest: () => null}, ...more});

test("two octaves: the lower row from Z as C-4, the upper row from Q as C-5, sharps on the row above", () => {
  const layout = Object.fromEntries(TRACKER_KEYS.map(({label, note}) => [label, noteName(note)]));
  assert.deepEqual(layout, {
    Z: "C-4", S: "C#4", X: "D-4", D: "D#4", C: "E-4", V: "F-4", G: "F#4", B: "G-4", H: "G#4", N: "A-4", J: "A#4", M: "B-4",
    Q: "C-5", 2: "C#5", W: "D-5", 3: "D#5", E: "E-5", R: "F-5", 5: "F#5", T: "G-5", 6: "G#5", Y: "A-5", 7: "A#5", U: "B-5",
  });
  assert.deepEqual(TRACKER_KEYS.map(({note}) => note), Array.from({length: 24}, (_, step) => C4 + step));
  for (const {code, note} of TRACKER_KEYS) assert.equal(press(code), note, code);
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
