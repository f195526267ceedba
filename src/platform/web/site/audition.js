// Hearing the results: the selected entry's instrument on C-5 or on the
// notes of the tracker keyboard (the computer's keys by their place, or the
// on-screen keys for a mouse or a touch screen), a WAV file as recorded, and
// Stop. The one AudioContext is made on the first play, which a user's
// gesture starts, as browsers require.
//
//   const audition = createAudition(panel);
//   audition.select({name, instrument: async () => decoded} or null);
//   audition.play(note = C5); audition.stop();
//   audition.playOriginal(samples, rate, what);   // what is sounding, for the note shown
//   await audition.playRecorded(file);            // decoded by the browser; fails where it cannot decode it
import {createPlayer} from "./player.js";
import {C5, TRACKER_KEYS, noteName, noteOfKey} from "./tracker_keys.js";

// A sound whose context has not started this long after the gesture will
// not: a browser without an audio output leaves the context suspended.
const START_MS = 3000;
const NO_SOUND = "No sound: the browser's audio output did not start.";

export function createAudition(panel) {
  const noteShown = panel.querySelector(".note");
  const keys = panel.querySelector(".keys");
  const stopButton = panel.querySelector(".stop");
  let context = null;
  let player = null;
  let chosen = null;      // {name, instrument()} of the selected entry
  let instrument = null;  // its decoded instrument, once played
  let sounding = null;

  // Called in the handler of the user's gesture, before anything is awaited.
  function playerOf() {
    context ??= new AudioContext();
    player ??= createPlayer(context);
    if (context.state === "suspended") context.resume();
    return player;
  }

  function show(text) {
    noteShown.textContent = text;
  }

  function silence(voice, text) {
    if (sounding !== voice) return;
    sounding = null;
    stopButton.disabled = true;
    show(text);
  }

  function sound(voice, text) {
    sounding = voice;
    stopButton.disabled = false;
    show(text);
    voice.ended.then(() => silence(voice, ""));
    // A stopped voice of a context that never ran does not end either.
    setTimeout(() => {
      if (sounding !== voice || context.state === "running") return;
      player.stop();
      silence(voice, NO_SOUND);
    }, START_MS);
  }

  async function play(note = C5) {
    if (!chosen) return;
    playerOf();
    const playing = chosen;
    const decoded = instrument ?? await playing.instrument();
    if (playing !== chosen) return;
    instrument = decoded;
    sound(playerOf().play(decoded, note), `${playing.name}: ${noteName(note)}`);
  }

  for (const {label, note} of TRACKER_KEYS) {
    const key = document.createElement("button");
    key.type = "button";
    key.className = noteName(note)[1] === "#" ? "key sharp" : "key";
    key.textContent = noteName(note);
    key.title = `key ${label}`;
    key.setAttribute("aria-label", `${noteName(note)} (key ${label})`);
    key.addEventListener("click", () => play(note));
    keys.append(key);
  }
  stopButton.addEventListener("click", () => player?.stop());

  document.addEventListener("keydown", (event) => {
    const note = noteOfKey(event);
    if (note === null || !chosen) return;
    event.preventDefault();
    play(note);
  });

  function setEnabled() {
    for (const key of keys.children) key.disabled = !chosen;
    panel.querySelector(".chosen").textContent =
        chosen ? `Playing ${chosen.name}: keys Z to M and Q to U, or the keys below.` : "Select a converted file to play it.";
  }
  setEnabled();

  return {
    // Readies the sound, in a gesture's handler, for a play that follows
    // after reading.
    ready: () => void playerOf(),
    select(entry) {
      chosen = entry;
      instrument = null;
      setEnabled();
    },
    play,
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
