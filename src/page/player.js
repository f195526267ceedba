// Sounding instruments through Web Audio as a tracker plays them: a note on
// the sample the instrument's keymap gives it, at the rate that sample's
// relative note and finetune give for it, looping forward or ping-pong while
// the XI file says loop, until stopped; a WAV's own samples at
// their own rate, once through; and a file as the browser decoded it, in all
// of its channels. One voice at a time, as on one tracker channel: a new note
// cuts the one before.
//
//   const player = createPlayer(context);   // an AudioContext or an OfflineAudioContext
//   player.play(instrument, note);           // decodeXiStart's instrument, a note of tracker_keys.js
//   player.playOriginal(samples, rate);      // an Int8Array, Int16Array or Float32Array
//   player.playDecoded(buffer);              // an AudioBuffer (the context's decodeAudioData)
//   player.stop();
//
// Each gives the voice, {ended}: a promise that settles when it falls
// silent, by its end or by a stop.
import {fullScaleOf} from "./pcm.js";
import {C5, keyedSample, sampleRate} from "./tracker_keys.js";

// Buffers are made at rates every browser takes; a rate beyond them is
// reached through the playback rate.
const LOWEST_BUFFER_RATE = 8000;
const HIGHEST_BUFFER_RATE = 96000;
// A stopped note fades out this quickly instead of ending with a click.
const RELEASE_SECONDS = 0.005;

// A sample's values as a forward loop plays them, and the loop in frames:
// a ping-pong loop is followed by its frames backwards, and the two passes
// loop forward, so its last frame and its first each sound twice in a row,
// as trackers play it. Unfolded once for each sample (decodeXiStart's).
const unfolded = new WeakMap();
export function playedValues(sample) {
  const {values, loopType, loopStart, loopLength} = sample;
  const from = loopStart;
  const to = loopStart + loopLength;
  if (loopType === "forward") return {values, loop: {from, to}};
  if (loopType !== "ping-pong") return {values, loop: null};
  if (!unfolded.has(sample)) {
    const both = new values.constructor(to + loopLength);
    both.set(values.subarray(0, to));
    both.set(values.slice(from, to).reverse(), to);
    unfolded.set(sample, both);
  }
  return {values: unfolded.get(sample), loop: {from, to: to + loopLength}};
}

export function createPlayer(context, destination = context.destination) {
  // One buffer per sample array, made when it is first played; it goes with
  // the array.
  const buffers = new WeakMap();
  let voice = null;

  function bufferOf(samples, rate) {
    if (!buffers.has(samples)) {
      const bufferRate = Math.round(Math.min(HIGHEST_BUFFER_RATE, Math.max(LOWEST_BUFFER_RATE, rate)));
      const buffer = new AudioBuffer({length: samples.length, sampleRate: bufferRate, numberOfChannels: 1});
      const channel = buffer.getChannelData(0);
      const scale = fullScaleOf(samples);
      for (let i = 0; i < samples.length; ++i) channel[i] = samples[i] / scale;
      buffers.set(samples, buffer);
    }
    return buffers.get(samples);
  }

  // Plays samples at rate frames a second; loop, in frames, repeats from
  // loop.from once the voice reaches loop.to. A buffer made now is made at
  // bufferRate.
  function start(samples, rate, loop, bufferRate = rate) {
    if (samples.length === 0) {
      stop();
      return {ended: Promise.resolve()};
    }
    const buffer = bufferOf(samples, bufferRate);
    return startBuffer(buffer, rate / buffer.sampleRate, loop);
  }

  function startBuffer(buffer, playbackRate, loop) {
    stop();
    const source = new AudioBufferSourceNode(context, {buffer, playbackRate});
    if (loop) {
      source.loop = true;
      source.loopStart = loop.from / buffer.sampleRate;
      source.loopEnd = loop.to / buffer.sampleRate;
    }
    const gain = new GainNode(context);
    source.connect(gain).connect(destination);
    const ended = new Promise((resolve) => {
      source.onended = () => {
        gain.disconnect();
        if (voice?.source === source) voice = null;
        resolve();
      };
    });
    source.start();
    voice = {source, gain};
    return {ended};
  }

  function stop() {
    if (!voice) return;
    const {source, gain} = voice;
    const now = context.currentTime;
    gain.gain.setValueAtTime(1, now);
    gain.gain.linearRampToValueAtTime(0, now + RELEASE_SECONDS);
    source.stop(now + RELEASE_SECONDS);
    voice = null;
  }

  return {
    play(instrument, note = C5) {
      const {sample, rate} = keyedSample(instrument, note);
      const {values, loop} = playedValues(sample);
      // A sample's buffer is made at its rate on C-5, so that C-5 plays it
      // at the buffer's own speed.
      return start(values, rate, loop, sampleRate(sample, C5));
    },
    playOriginal(samples, rate) {
      return start(samples, rate, null);
    },
    playDecoded: (buffer) => startBuffer(buffer, 1, null),
    stop,
  };
}
