// Hearing the results: the selected entry's instrument on C-5 or on the
// notes of the tracker keyboard (the computer's keys by their place, or the
// on-screen keys for a mouse or a touch screen), a WAV file as recorded, and
// Stop. The one AudioContext is made on the first play, which a user's
// gesture starts, as browsers require. The on-screen keys are two piano
// octaves, each key labelled with the computer key that plays it; a narrow
// screen shows one octave at a time, with buttons to shift it (style.css).
//
//   const audition = createAudition(panel);
//   audition.select({name, instrument: async () => decoded}, {name} of a file without one, or null);
//   audition.play(note = C5); audition.stop();
//   audition.playOriginal(samples, rate, what);   // what is sounding, for the note shown
//   await audition.playRecorded(file);            // decoded by the browser; fails where it cannot decode it
//   await audition.attempt(name, play);           // play() as the user asked it: a failure is shown, named
// A play that fails says so where the note is shown, and the keys stay as they were.
import {createPlayer} from "./player.js";
import {C5, keysHint, noteName, noteOfKey, TRACKER_ROWS} from "./tracker_keys.js";

// A white key's place among an octave's seven, by semitone; a black key's
// is the white key's below it.
const WHITE_OF_SEMITONE = [0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6];
const isBlack = (note) => noteName(note)[1] === "#";
const octaveOf = (note) => Math.floor(note / 12);

// Each octave lies on a grid of two columns per white key: a white key
// spans its two, a black key the second half of the white key below it and
// the first half of the one above.
function keyOf({label, note}) {
  const key = document.createElement("button");
  key.type = "button";
  key.className = isBlack(note) ? "key black" : "key white";
  key.dataset.note = noteName(note);
  key.style.setProperty("--at", 2 * WHITE_OF_SEMITONE[note % 12] + (isBlack(note) ? 2 : 1));
  const computerKey = document.createElement("kbd");
  computerKey.textContent = label;
  const name = document.createElement("span");
  name.className = "name";
  name.textContent = noteName(note);
  key.append(computerKey, name);
  key.setAttribute("aria-label", `${noteName(note)}, key ${label}`);
  return key;
}

// A sound whose context has not started this long after the gesture will
// not: a browser without an audio output leaves the context suspended.
const START_MS = 3000;
const NO_SOUND = "No sound: the browser's audio output did not start.";

export function createAudition(panel) {
  const noteShown = panel.querySelector(".note");
  const playing = panel.querySelector(".playing");
  const keys = panel.querySelector(".keys");
  const stopButton = panel.querySelector(".stop");
  const octaveShown = panel.querySelector(".octave-shown");
  const lower = panel.querySelector(".lower");
  const higher = panel.querySelector(".higher");
  let context = null;
  let player = null;
  let selected = null;    // {name} of the selected entry, with instrument() when it has one
  let chosen = null;      // the selected entry, when it has an instrument
  let instrument = null;  // its decoded instrument, once played
  let sounding = null;

  // Called in the handler of the user's gesture, before anything is awaited.
  function playerOf() {
    context ??= new AudioContext();
    player ??= createPlayer(context);
    if (context.state === "suspended") context.resume();
    return player;
  }

  // "Playing" stands before what sounds only while it sounds, not before
  // the word that nothing could.
  function show(text, sounds) {
    noteShown.textContent = text;
    playing.hidden = !sounds;
  }

  function silence(voice, text) {
    if (sounding !== voice) return;
    sounding = null;
    stopButton.disabled = true;
    show(text, false);
  }

  function sound(voice, text) {
    sounding = voice;
    stopButton.disabled = false;
    show(text, true);
    voice.ended.then(() => silence(voice, ""));
    // A stopped voice of a context that never ran does not end either.
    setTimeout(() => {
      if (sounding !== voice || context.state === "running") return;
      player.stop();
      silence(voice, NO_SOUND);
    }, START_MS);
  }

  async function attempt(name, play) {
    try {
      await play();
    } catch (error) {
      show(`Could not play ${name}: ${String(error?.message ?? error).replace(/\.$/, "")}.`, false);
    }
  }

  function play(note = C5) {
    const playing = chosen;
    if (!playing) return Promise.resolve();
    return attempt(playing.name, async () => {
      playerOf();
      const decoded = instrument ?? await playing.instrument();
      if (playing !== chosen) return;
      instrument = decoded;
      sound(playerOf().play(decoded, note), `${playing.name}: ${noteName(note)}`);
    });
  }

  for (const row of TRACKER_ROWS) {
    const group = document.createElement("div");
    group.className = "octave";
    group.dataset.octave = octaveOf(row[0].note);
    group.setAttribute("role", "group");
    group.setAttribute("aria-label", `${noteName(row[0].note)} to ${noteName(row.at(-1).note)}`);
    for (const tracker of row) {
      const key = keyOf(tracker);
      key.addEventListener("click", () => play(tracker.note));
      group.append(key);
    }
    keys.append(group);
  }
  panel.querySelector(".hint").textContent = keysHint();

  // Which octave a narrow screen shows; a wide one shows both.
  const numbers = TRACKER_ROWS.map((row) => octaveOf(row[0].note));
  function showOctave(octave) {
    for (const group of keys.children) group.classList.toggle("shown", Number(group.dataset.octave) === octave);
    octaveShown.textContent = `Octave ${octave}`;
    lower.disabled = octave === numbers[0];
    higher.disabled = octave === numbers.at(-1);
  }
  let octave = numbers[0];
  showOctave(octave);
  lower.addEventListener("click", () => showOctave(octave = Math.max(numbers[0], octave - 1)));
  higher.addEventListener("click", () => showOctave(octave = Math.min(numbers.at(-1), octave + 1)));
  stopButton.addEventListener("click", () => player?.stop());

  document.addEventListener("keydown", (event) => {
    const note = noteOfKey(event);
    if (note === null || !chosen) return;
    event.preventDefault();
    play(note);
  });

  function setEnabled() {
    for (const key of keys.querySelectorAll(".key")) key.disabled = !chosen;
    panel.querySelector(".chosen").textContent = chosen ? `Selected: ${chosen.name}`
      : selected ? `Selected: ${selected.name}, which has no XI file to play` : "Select a converted file to play it.";
  }
  setEnabled();

  return {
    // Readies the sound, in a gesture's handler, for a play that follows
    // after reading.
    ready: () => void playerOf(),
    select(entry) {
      selected = entry;
      chosen = entry?.instrument ? entry : null;
      instrument = null;
      setEnabled();
    },
    play,
    attempt,
    playOriginal(samples, rate, what = "the WAV file as recorded") {
      sound(playerOf().playOriginal(samples, rate), what);
    },
    // The file in all of its channels, at the context's rate.
    async playRecorded(file) {
      playerOf();
      const decoded = await context.decodeAudioData(await file.arrayBuffer());
      sound(playerOf().playDecoded(decoded), "the file as recorded");
    },
    stop: () => player?.stop(),
  };
}
