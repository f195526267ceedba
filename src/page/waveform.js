// The picture of one converted file: the WAV's waveform, with the part the
// trim cut shaded, a mark where the instrument starts and, for a loop, the
// loop's span, named by its label (a loop stored in the file says so). It
// shows the whole file, or a view of it: the 50 ms around the start, where
// the start at a zero crossing can be seen.
// createColumns gathers the samples' columns, pictureOf works out what is
// drawn, drawPicture draws it; the picture keeps per pixel column only the
// lowest and highest sample, so the samples themselves never need to be
// held whole. PICTURE_COLOURS are the one
// place for the picture's colours, which its legend shows too.
import {fullScaleOf} from "./pcm.js";

// Where the sample lies in the WAV's data, in frames: the converter keeps
// the data from the cut up to end, so the cut is what the sample is shorter
// by. Its loop positions count from its own start.
function placement(sample, end) {
  const start = end - sample.length;
  const loopFrom = start + sample.loopStart;
  return {start, loop: sample.loopType === "none" ? null : {from: loopFrom, to: loopFrom + sample.loopLength}};
}

// The first frame of a column of width columns over frames frames, and the
// frame it ends before: each column covers at least one frame, so a short
// sample still fills the width.
const columnFrom = (column, width, frames) => Math.floor((column * frames) / width);
const columnTo = (column, width, frames) =>
  Math.max(columnFrom(column, width, frames) + 1, Math.floor(((column + 1) * frames) / width));

// The lowest and highest sample of each of width columns over frames
// frames, gathered from the samples as they come, piece after piece in
// order (add(samples): the next samples.length frames; those beyond frames
// are left out), so that no more than a piece needs to be held at a time.
// done() gives them as fractions of full scale; columns beyond the samples
// that came (a file that ends early) stay at 0.
export function createColumns(width, frames) {
  const low = new Float32Array(width).fill(Infinity);
  const high = new Float32Array(width).fill(-Infinity);
  let scale = 1;
  let at = 0;      // the frame the next piece starts at
  let column = 0;  // the first column not yet complete

  function fold(target, samples, from, to) {
    let lowest = low[target];
    let highest = high[target];
    for (let i = from; i < to; ++i) {
      const value = samples[i];
      if (value < lowest) lowest = value;
      if (value > highest) highest = value;
    }
    low[target] = lowest;
    high[target] = highest;
  }

  return {
    add(samples) {
      scale = fullScaleOf(samples);
      const end = Math.min(frames, at + samples.length);
      // The column past the last starts at frames, beyond every piece.
      for (let next = column; columnFrom(next, width, frames) < end; ++next) {
        const to = columnTo(next, width, frames);
        fold(next, samples, Math.max(columnFrom(next, width, frames), at) - at, Math.min(to, end) - at);
        if (to <= end) column = next + 1;
      }
      at = end;
    },
    done() {
      const min = low.map((value) => (value === Infinity ? 0 : value / scale));
      const max = high.map((value) => (value === -Infinity ? 0 : value / scale));
      return {min, max};
    },
  };
}

// The columns of samples held whole (createColumns).
export function columnExtremes(samples, width, frames = samples.length) {
  const columns = createColumns(width, frames);
  columns.add(samples);
  return columns.done();
}

// What the picture of a file's XI sample (an entry of readXiHeader's samples)
// shows, width pixels wide: the columns of the frames in view
// (createColumns), the trimmed part and the marks, in WAV frames. frames is
// the number of frames the WAV's data chunk declares; end, the frame the
// sample's data end before: the data's end, less the last frame of a
// prepared loop, unless a stored loop ended them earlier. loopLabel names
// the loop on the picture. view, the frames shown (all of them unless
// given), starts the picture at picture.from and spans picture.frames of
// them.
export function pictureOf(columns, sample, width,
                          {frames, end = frames - (sample.loopType === "forward" ? 1 : 0), loopLabel = "",
                           view = {from: 0, to: frames}}) {
  const {start, loop} = placement(sample, end);
  return {
    width,
    from: view.from,
    frames: view.to - view.from,
    columns,
    trimmed: {from: 0, to: start},
    start,
    loop: loop && {...loop, label: loopLabel},
  };
}

export const ZOOM_SECONDS = 0.05;

// The frames of the ZOOM_SECONDS around the start, within the file's frames.
export function aroundStart(start, frames, rate) {
  const span = Math.min(frames, Math.max(1, Math.round(ZOOM_SECONDS * rate)));
  const from = Math.min(Math.max(0, start - Math.floor(span / 2)), frames - span);
  return {from, to: from + span};
}

export const PICTURE_COLOURS = {
  background: "#000000",
  trimmed: "#402020",
  loop: "#103838",
  wave: "#55ff55",
  start: "#ffff55",
  loopEdge: "#55ffff",
};

// The horizontal position of a frame on the picture, within its width.
export function xOf(picture, frame) {
  const x = picture.frames > 0 ? ((frame - picture.from) * picture.width) / picture.frames : 0;
  return Math.min(picture.width, Math.max(0, x));
}

const inView = (picture, frame) => frame >= picture.from && frame <= picture.from + picture.frames;

function band(context, picture, from, to, height) {
  const left = xOf(picture, from);
  context.fillRect(left, 0, xOf(picture, to) - left, height);
}

function markAt(context, picture, x, height) {
  context.fillRect(Math.min(picture.width - 1, Math.floor(x)), 0, 1, height);
}

// A mark outside the view is left out, rather than drawn at its edge.
function mark(context, picture, frame, height) {
  if (inView(picture, frame)) markAt(context, picture, xOf(picture, frame), height);
}

// A cut is drawn at least this many pixels wide, so that a cut of a few
// samples shows beside the start mark instead of under it.
export const NARROWEST_CUT = 3;

// Where the cut is drawn, from left to right in pixels, the start mark
// standing at right; null for a file that was not cut.
export function cutSpan(picture, narrowest = NARROWEST_CUT) {
  const {trimmed} = picture;
  if (trimmed.to <= trimmed.from || !inView(picture, trimmed.to)) return null;
  const left = xOf(picture, trimmed.from);
  return {left, right: Math.min(picture.width, Math.max(xOf(picture, trimmed.to), left + narrowest))};
}

// The loop's name at the top of its span, inside the picture: from its
// start on, or up to its end where the text would run off the right edge.
function label(context, picture, loop) {
  context.font = "10px monospace";
  context.textBaseline = "top";
  const width = context.measureText(loop.label).width;
  const left = xOf(picture, loop.from) + 3;
  const right = Math.max(0, xOf(picture, loop.to) - 3 - width);
  context.fillText(loop.label, left + width <= picture.width ? left : right, 2);
}

// Draws the picture on a canvas's 2D context, from its top left corner,
// picture.width pixels wide and height pixels high, a cut at least narrowest
// pixels wide.
export function drawPicture(context, picture, height, colours = PICTURE_COLOURS, narrowest = NARROWEST_CUT) {
  const {width, columns, start, loop} = picture;
  context.fillStyle = colours.background;
  context.fillRect(0, 0, width, height);
  const cut = cutSpan(picture, narrowest);
  if (cut) {
    context.fillStyle = colours.trimmed;
    context.fillRect(cut.left, 0, cut.right - cut.left, height);
  }
  if (loop) {
    context.fillStyle = colours.loop;
    band(context, picture, loop.from, loop.to, height);
  }
  // Full scale upwards at the top edge, downwards at the bottom one; every
  // column gets at least one pixel, so silence shows as a line.
  const middle = height / 2;
  context.fillStyle = colours.wave;
  for (let column = 0; column < width; ++column) {
    const top = Math.floor(middle - columns.max[column] * middle);
    const bottom = Math.ceil(middle - columns.min[column] * middle);
    context.fillRect(column, top, 1, Math.max(1, bottom - top));
  }
  if (loop) {
    context.fillStyle = colours.loopEdge;
    mark(context, picture, loop.from, height);
    mark(context, picture, loop.to, height);
    if (loop.label) label(context, picture, loop);
  }
  context.fillStyle = colours.start;
  if (cut) markAt(context, picture, cut.right, height);
  else mark(context, picture, start, height);
}
