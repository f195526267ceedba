// The tracker keyboard: two octaves on the letter rows, laid out as trackers
// lay them out, the lower row from Z as C-4 and the upper row from Q as C-5,
// with the sharps on the row above each, and what a key plays of an
// instrument. Keys are taken by their place on
// the keyboard (KeyboardEvent.code), so that layouts other than QWERTY keep
// the positions. A note is a number of semitones above C-0: C-4 is 48.

export const C4 = 48;
export const C5 = 60;

const LOWER_ROW = ["KeyZ", "KeyS", "KeyX", "KeyD", "KeyC", "KeyV", "KeyG", "KeyB", "KeyH", "KeyN", "KeyJ", "KeyM"];
const UPPER_ROW = ["KeyQ", "Digit2", "KeyW", "Digit3", "KeyE", "KeyR", "Digit5", "KeyT", "Digit6", "KeyY", "Digit7",
                   "KeyU"];

// The two rows, an octave each, and every key in the order of its note:
// {code, label, note}, the label being the key's letter or digit on a
// QWERTY keyboard.
export const TRACKER_ROWS = [[LOWER_ROW, C4], [UPPER_ROW, C5]].map(([row, first]) =>
  row.map((code, step) => ({code, label: code.replace(/^(Key|Digit)/, ""), note: first + step})));
export const TRACKER_KEYS = TRACKER_ROWS.flat();

const NOTE_OF_CODE = new Map(TRACKER_KEYS.map(({code, note}) => [code, note]));
const NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"];

// "C-4", "C#4", ... as a tracker's pattern shows a note.
export function noteName(note) {
  return `${NAMES[note % 12]}${Math.floor(note / 12)}`;
}

// Every key in words, row by row: "Z S X ... M play C-4 to B-4; ...".
export function keysHint() {
  const rows = TRACKER_ROWS.map((row) =>
    `${row.map(({label}) => label).join(" ")} play ${noteName(row[0].note)} to ${noteName(row.at(-1).note)}`);
  return `Computer keys ${rows.join("; ")}.`;
}

// What a key press plays: its note, or null for a key that plays none, one
// held down and repeating, one with a modifier (a shortcut), and any key
// typed into a text field.
export function noteOfKey(event) {
  if (event.repeat || event.isComposing || event.ctrlKey || event.altKey || event.metaKey) return null;
  if (event.target?.closest?.("input, textarea, select, [contenteditable]")) return null;
  return NOTE_OF_CODE.get(event.code) ?? null;
}

// The samples per second at which a tracker plays an instrument on a note:
// 8363 on C-4 for relative note 0 and finetune 0, a semitone for each step
// of the relative note, a 128th of one for each step of the finetune.
export function sampleRate({relativeNote, finetune}, note) {
  return 8363 * 2 ** ((relativeNote + finetune / 128 + note - C4) / 12);
}

// What a tracker sounds on a note: the sample of the instrument (decodeXiStart's)
// that its keymap gives the note, at that sample's rate for the note.
export function keyedSample(instrument, note) {
  const sample = instrument.samples[instrument.keymap[note]];
  return {sample, rate: sampleRate(sample, note)};
}
