// The test page's side of audition_test.py: the page's modules decode the
// converter's XI files, play them through an OfflineAudioContext and draw
// their pictures, and what came out is measured here and handed back. The
// tracker keys pressed on the page are kept in window.audition.notes.
import {pcmSamples} from "./site/pcm.js";
import {createPlayer} from "./site/player.js";
import {C5, noteOfKey} from "./site/tracker_keys.js";
import {columnExtremes, drawPicture, pictureOf, PICTURE_COLOURS, xOf} from "./site/waveform.js";
import {decodeXiStart} from "./site/xi_file.js";

const RENDER_RATE = 48000;
// The first and last moments of a rendering are left out of a measurement:
// the instrument's start and the buffer's end are no steady tone.
const SETTLE_SECONDS = 0.05;
// Rising zero crossings closer than this many samples are one: a resampler
// that rings (WebKit's) makes the steps of 8-bit samples cross zero again
// and again on the way up. The tones measured have periods of 90 samples
// or more.
const MIN_PERIOD = 20;

const bytesOf = async (url) => new Uint8Array(await (await fetch(url)).arrayBuffer());
const instrumentOf = async (url) => decodeXiStart(await (await fetch(url)).blob(), Infinity);

// A WAV file written by the test: its data chunk comes right behind the
// 36-byte header and format chunk.
async function wavSamplesOf(url, bits) {
  return pcmSamples((await bytesOf(url)).subarray(44), bits);
}

// Renders seconds of what play(player) sounds; at stopAt, when given, the
// player is stopped. Gives the samples and whether the voice had ended by
// then, waiting a moment for its event.
async function render(seconds, play, stopAt) {
  const context = new OfflineAudioContext(1, Math.round(seconds * RENDER_RATE), RENDER_RATE);
  const player = createPlayer(context);
  const voice = play(player);
  if (stopAt !== undefined) context.suspend(stopAt).then(() => { player.stop(); context.resume(); });
  const samples = (await context.startRendering()).getChannelData(0);
  const moment = new Promise((resolve) => setTimeout(() => resolve(false), 500));
  return {samples, ended: await Promise.race([voice.ended.then(() => true), moment])};
}

// A stretch of this many exact zeros inside a tone is a dropout of the
// engine's rendering, not of the instrument: WebKit's OfflineAudioContext now
// and then renders a stretch of silence in the middle of a buffer, after
// which the tone goes on with its phase moved.
const DROPOUT = 32;

// The stretches of samples between first and last that hold no dropout; the
// silence before a tone starts or after it ends is none.
function stretchesWithoutDropouts(samples, start, end) {
  let first = start;
  let last = end;
  while (first < last && samples[first] === 0) ++first;
  while (last > first && samples[last - 1] === 0) --last;
  const stretches = [];
  let from = first;
  let zeros = 0;
  for (let i = first; i < last; ++i) {
    zeros = samples[i] === 0 ? zeros + 1 : 0;
    if (zeros === DROPOUT) {
      stretches.push([from, i - DROPOUT]);
      while (i < last && samples[i] === 0) ++i;
      from = i;
    }
  }
  stretches.push([from, last]);
  return stretches;
}

// The frequency of a steady tone: its rising zero crossings, placed between
// samples by linear interpolation, and the slope of the straight line fitted
// to them by least squares, which is the period; measured over the longest
// stretch without a dropout, whose number it gives as well.
function frequencyOf(samples) {
  const stretches = stretchesWithoutDropouts(samples, SETTLE_SECONDS * RENDER_RATE,
                                             samples.length - SETTLE_SECONDS * RENDER_RATE);
  const [first, last] = stretches.reduce((longest, stretch) =>
    (stretch[1] - stretch[0] > longest[1] - longest[0] ? stretch : longest));
  const crossings = [];
  for (let i = first + 1; i < last; ++i) {
    const before = samples[i - 1];
    const after = samples[i];
    const time = i - 1 + before / (before - after);
    if (before < 0 && after >= 0 && !(time - crossings.at(-1) < MIN_PERIOD)) crossings.push(time);
  }
  const count = crossings.length;
  const middle = (count - 1) / 2;
  const mean = crossings.reduce((sum, time) => sum + time, 0) / count;
  let covariance = 0;
  let variance = 0;
  crossings.forEach((time, k) => {
    covariance += (k - middle) * (time - mean);
    variance += (k - middle) ** 2;
  });
  return {frequency: RENDER_RATE / (covariance / variance), dropouts: stretches.length - 1};
}

function peakOf(samples, fromSeconds, toSeconds) {
  let peak = 0;
  for (let i = Math.round(fromSeconds * RENDER_RATE); i < Math.round(toSeconds * RENDER_RATE); ++i) {
    peak = Math.max(peak, Math.abs(samples[i]));
  }
  return peak;
}

// The fields of the instrument's one sample.
const header = ({samples: [{values, ...fields}]}) => fields;

window.audition = {
  notes: [],

  // The instrument's fields and the frequency it sounds on note.
  async measurePlay(url, note = C5, seconds = 1) {
    const instrument = await instrumentOf(url);
    const {samples} = await render(seconds, (player) => player.play(instrument, note));
    return {...header(instrument), ...frequencyOf(samples)};
  },

  // The frequency a WAV file's own samples sound at their own rate, and the
  // engine's dropouts around which it was measured.
  async measureOriginal(url, bits, rate, seconds = 1) {
    const samples = await wavSamplesOf(url, bits);
    return frequencyOf((await render(seconds, (player) => player.playOriginal(samples, rate))).samples);
  },

  // The loudest the instrument sounds before and after a moment, over
  // seconds in all, and whether it ended; stopped at stopAt, when given.
  async peaks(url, seconds, moment, stopAt) {
    const instrument = await instrumentOf(url);
    const {samples, ended} = await render(seconds, (player) => player.play(instrument), stopAt);
    return {...header(instrument), before: peakOf(samples, 0, moment), after: peakOf(samples, moment, seconds), ended};
  },

  // The picture of a WAV file and its XI file on a canvas: where it starts,
  // and the colour of the top row's pixels at a few places.
  async drawn(xiUrl, wavUrl, bits, width, height) {
    const samples = await wavSamplesOf(wavUrl, bits);
    const picture = pictureOf(columnExtremes(samples, width), (await instrumentOf(xiUrl)).samples[0], width,
                              {frames: samples.length});
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    drawPicture(context, picture, height);
    const colourAt = (x) => {
      const [red, green, blue] = context.getImageData(x, 0, 1, 1).data;
      return `#${[red, green, blue].map((value) => value.toString(16).padStart(2, "0")).join("")}`;
    };
    const startX = Math.floor(xOf(picture, picture.start));
    return {
      trimmedTo: picture.trimmed.to,
      startX,
      colours: {trimmed: colourAt(startX - 1), start: colourAt(startX), after: colourAt(startX + 1)},
      expected: PICTURE_COLOURS,
    };
  },
};

document.addEventListener("keydown", (event) => {
  const note = noteOfKey(event);
  if (note !== null) window.audition.notes.push(note);
});
document.body.dataset.ready = "yes";
