// The picture of a converted file: its columns, its shaded part and marks,
// and what drawing it puts where:
//   KRIVELAN_NATIVE_BUILD=build node --test tests/platform/web/waveform_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {pcmPieces, pcmSamples, SLICE_BYTES} from "../../../src/page/pcm.js";
import {aroundStart, columnExtremes, createColumns, cutSpan, drawPicture, pictureOf, xOf} from
  "../../../src/page/waveform.js";
import {readXiHeader} from "../../../src/page/xi_file.js";
import {convertedExamples, reportedCut} from "./native_run.mjs";

// The picture of samples held whole, as the page makes it of their pieces.
function pictured(samples, sample, width, options = {}) {
  const {from, to} = options.view ?? {from: 0, to: options.frames ?? samples.length};
  return pictureOf(columnExtremes(samples.subarray(from, to), width, to - from), sample, width,
                   {frames: samples.length, ...options});
}

const columns = (samples, width, frames) => {
  const {min, max} = columnExtremes(samples, width, frames);
  return [...min].map((low, column) => [low, max[column]]);
};

test("each column holds the lowest and highest of its frames, as fractions of full scale", () => {
  const eight = Int8Array.of(0, 64, -128, 32, 127, -64, 0, 0);
  assert.deepEqual(columns(eight, 4), [[0, 0.5], [-1, 0.25], [-0.5, 127 / 128], [0, 0]]);
  assert.deepEqual(columns(eight, 3), [[0, 0.5], [-1, 127 / 128], [-0.5, 0]]);
  // Fewer frames than columns: every column still shows a frame.
  assert.deepEqual(columns(Int16Array.of(-16384, 16384), 4), [[-0.5, -0.5], [-0.5, -0.5], [0.5, 0.5], [0.5, 0.5]]);
  // A file that ends early: the frames it lacks are shown as silence.
  assert.deepEqual(columns(Float32Array.of(0.5, -0.25), 4, 4), [[0.5, 0.5], [-0.25, -0.25], [0, 0], [0, 0]]);
  // Samples beyond the frames counted are left out.
  assert.deepEqual(columns(Int8Array.of(64, 64, 64), 2, 0), [[0, 0], [0, 0]]);
  assert.deepEqual(columns(Int8Array.of(0, 0, 64, 64), 2, 2), [[0, 0], [0, 0]]);
  // The highest of a column is its highest, not its last above the lowest.
  assert.deepEqual(columns(Int8Array.of(0, 64, 32), 1), [[0, 0.5]]);
  // Every frame lands in some column.
  const ramp = Int16Array.from({length: 1000}, (_, i) => i * 32 - 16000);
  const {min, max} = columnExtremes(ramp, 7);
  assert.deepEqual([Math.min(...min), Math.max(...max)], [-16000 / 32768, 15968 / 32768]);
});

test("columns gathered piece by piece, split anywhere, are those of the samples held whole", () => {
  const samples = Int16Array.from({length: 997}, (_, i) => Math.round(30000 * Math.sin(i * i / 300)));
  // width, frames, the pieces' lengths in turn.
  const cases = [[600, 997, [997]], [600, 997, [1, 2, 3, 500, 491]], [7, 997, [100, 1, 896]],
                 // Fewer frames than columns, several columns over one frame.
                 [50, 3, [1, 1, 1]], [50, 3, [2, 1]],
                 // Pieces beyond the frames counted are left out; frames that never come stay silent.
                 [10, 500, [300, 697]], [10, 997, [200, 100]], [10, 2000, [997]]];
  for (const [width, frames, lengths] of cases) {
    const gathered = createColumns(width, frames);
    let at = 0;
    for (const length of lengths) {
      gathered.add(samples.subarray(at, at + length));
      at += length;
    }
    const whole = columnExtremes(samples.subarray(0, at), width, frames);
    assert.deepEqual(gathered.done(), whole, `${width} columns over ${frames} frames in pieces ${lengths}`);
  }
});

test("a WAV's data read slice by slice give its samples, no slice more than SLICE_BYTES of them", async () => {
  const bytes = Uint8Array.from({length: 2 * SLICE_BYTES + 3}, (_, i) => (i * 37 + 11) & 0xff);
  for (const [bits, length] of [[16, 41], [8, 41], [16, SLICE_BYTES], [16, 2 * SLICE_BYTES + 3], [8, SLICE_BYTES + 1]]) {
    const pieces = [];
    for await (const samples of pcmPieces(new Blob([bytes.subarray(0, length)]), bits)) pieces.push(samples);
    const read = new (bits === 8 ? Int8Array : Int16Array)(pieces.reduce((sum, piece) => sum + piece.length, 0));
    pieces.reduce((at, piece) => (read.set(piece, at), at + piece.length), 0);
    assert.deepEqual(read, pcmSamples(bytes.subarray(0, length), bits), `${bits}-bit, ${length} bytes`);
    assert.ok(pieces.every((piece) => piece.length * (bits / 8) <= SLICE_BYTES), `${bits}-bit, ${length} bytes`);
  }
  // Words off their boundary in memory read as those on it; both are signed little-endian.
  const shifted = new Uint8Array(42);
  shifted.set(bytes.subarray(0, 41), 1);
  assert.deepEqual([...pcmSamples(shifted.subarray(1), 16)], [...pcmSamples(bytes.subarray(0, 41), 16)]);
  assert.deepEqual([...pcmSamples(Uint8Array.of(0x34, 0x12, 0xff, 0xff, 0x00, 0x80, 7), 16)], [0x1234, -1, -32768]);
});

test("the shaded part ends at the cut the converter reports, and a loop's span is marked", () => {
  const {piano, organ} = convertedExamples();
  const cut = reportedCut(piano.line);
  assert.ok(cut > 0);
  const pianoWav = pcmSamples(piano.wav.data, 16);
  const pianoPicture = pictured(pianoWav, readXiHeader(piano.xi).samples[0], 600);
  assert.deepEqual([pianoPicture.trimmed, pianoPicture.start, pianoPicture.loop], [{from: 0, to: cut}, cut, null]);
  assert.deepEqual(pianoPicture.columns, columnExtremes(pianoWav, 600));

  const organWav = pcmSamples(organ.wav.data, 8);
  const organPicture = pictured(organWav, readXiHeader(organ.xi).samples[0], 300);
  assert.deepEqual([organPicture.trimmed, organPicture.start, organPicture.loop],
                   [{from: 0, to: 0}, 0, {from: 0, to: organWav.length - 1, label: ""}]);

  // A loop from inside an instrument that was cut counts from the cut.
  const inside = pictured(new Int8Array(100), {length: 60, loopType: "forward", loopStart: 10, loopLength: 20}, 50);
  assert.deepEqual([inside.start, inside.loop], [39, {from: 49, to: 69, label: ""}]);

  // A stored loop ends the data at its end, whatever the kind: the sample
  // lies from the cut to there, and the loop is named.
  for (const loopType of ["forward", "ping-pong"]) {
    const stored = pictured(new Int8Array(100), {length: 50, loopType, loopStart: 20, loopLength: 30}, 50,
                             {frames: 100, end: 70, loopLabel: "stored loop"});
    assert.deepEqual([stored.trimmed, stored.start, stored.loop],
                     [{from: 0, to: 20}, 20, {from: 40, to: 70, label: "stored loop"}], loopType);
  }
});

// A stand-in for a canvas's 2D context that keeps every rectangle filled.
function recordingContext() {
  const filled = [];
  return {
    filled,
    fillStyle: "",
    fillRect(x, y, width, height) { filled.push({style: this.fillStyle, x, y, width, height}); },
    measureText: (text) => ({width: 6 * text.length}),
    fillText(text, x, y) { filled.push({style: this.fillStyle, text, x, y}); },
  };
}

test("drawing shades up to the start mark, marks the loop's ends and draws each column between its extremes", () => {
  const colours = {background: "bg", trimmed: "cut", loop: "loop", wave: "wave", start: "start", loopEdge: "edge"};
  const samples = Int8Array.from({length: 100}, (_, i) => (i < 25 ? 0 : i % 2 ? 64 : -64));
  const picture = {...pictured(samples, {length: 75, loopType: "none"}, 50), loop: {from: 40, to: 90}};
  const context = recordingContext();
  drawPicture(context, picture, 20, colours);
  const of = (style) => context.filled.filter((rect) => rect.style === style);
  assert.deepEqual(of("cut"), [{style: "cut", x: 0, y: 0, width: xOf(picture, 25), height: 20}]);
  assert.deepEqual(of("start").map(({x}) => x), [Math.floor(xOf(picture, 25))]);
  assert.deepEqual(of("loop").map(({x, width}) => [x, x + width]), [[20, 45]]);
  assert.deepEqual(of("edge").map(({x}) => x), [20, 45]);
  const wave = of("wave");
  assert.equal(wave.length, 50);
  assert.deepEqual([wave[5].y, wave[5].height], [10, 1]);  // silence: one pixel on the middle line
  assert.deepEqual([wave[30].y, wave[30].height], [5, 10]);  // half scale both ways
});

test("a picture without a loop has no loop marks; a mark at the very end stays on it; an empty file's is at 0", () => {
  const colours = {background: "bg", trimmed: "cut", loop: "loop", wave: "wave", start: "start", loopEdge: "edge"};
  const picture = pictured(new Int8Array(100), {length: 0, loopType: "none"}, 50);
  const context = recordingContext();
  drawPicture(context, picture, 20, colours);
  assert.deepEqual(context.filled.filter(({style}) => style === "loop" || style === "edge"), []);
  assert.deepEqual(context.filled.filter(({style}) => style === "start").map(({x}) => x), [49]);
  assert.equal(xOf({width: 50, from: 0, frames: 0}, 0), 0);
});

test("a named loop's label is drawn in the loop marks' colour at its start, or up to its end at the right edge", () => {
  const colours = {background: "bg", trimmed: "cut", loop: "loop", wave: "wave", start: "start", loopEdge: "edge"};
  const texts = (loop) => {
    const context = recordingContext();
    drawPicture(context, {...pictured(new Int8Array(100), {length: 100, loopType: "none"}, 200), loop}, 20, colours);
    return context.filled.filter((drawn) => drawn.text !== undefined).map(({style, text, x}) => [style, text, x]);
  };
  // 11 characters of 6 pixels: 66 pixels of text.
  assert.deepEqual(texts({from: 10, to: 50, label: "stored loop"}), [["edge", "stored loop", 23]]);
  assert.deepEqual(texts({from: 80, to: 95, label: "stored loop"}), [["edge", "stored loop", 190 - 3 - 66]]);
  assert.deepEqual(texts({from: 10, to: 50, label: ""}), []);
});

const COLOURS = {background: "bg", trimmed: "cut", loop: "loop", wave: "wave", start: "start", loopEdge: "edge"};

test("a cut narrower than a pixel is drawn narrowest pixels wide, the start mark just beside it", () => {
  // 25 frames of 100,000 on 600 pixels: 0.15 of a pixel.
  const picture = pictured(new Int16Array(100000), {length: 100000 - 25, loopType: "none"}, 600);
  for (const [narrowest, expected] of [[undefined, 3], [6, 6]]) {
    const context = recordingContext();
    drawPicture(context, picture, 20, COLOURS, narrowest);
    const cut = context.filled.filter(({style}) => style === "cut");
    assert.deepEqual(cut.map(({x, width}) => [x, width]), [[0, expected]], `narrowest ${narrowest}`);
    assert.deepEqual(context.filled.filter(({style}) => style === "start").map(({x}) => x), [expected]);
    assert.deepEqual(cutSpan(picture, expected), {left: 0, right: expected});
  }
  // An uncut file has no cut drawn; a wide cut keeps its own width.
  assert.equal(cutSpan(pictured(new Int8Array(100), {length: 100, loopType: "none"}, 50)), null);
  assert.deepEqual(cutSpan(pictured(new Int8Array(100), {length: 60, loopType: "none"}, 50)), {left: 0, right: 20});
});

test("the view around the start: 50 ms, centred on the start where the file lets it, within the file", () => {
  // start, frames, rate: from, to.
  const cases = [[10000, 44100, 44100, {from: 8898, to: 11103}], [25, 44100, 44100, {from: 0, to: 2205}],
                 [44000, 44100, 44100, {from: 41895, to: 44100}], [30, 100, 8000, {from: 0, to: 100}],
                 [0, 0, 22050, {from: 0, to: 0}]];
  for (const [start, frames, rate, expected] of cases) {
    assert.deepEqual(aroundStart(start, frames, rate), expected, `${start} of ${frames} at ${rate} Hz`);
  }
});

test("a view shows its own frames: columns, cut and marks from its first frame, marks beyond it left out", () => {
  const samples = Int16Array.from({length: 1000}, (_, i) => (i < 300 ? 0 : i % 2 ? 8192 : -8192));
  const sample = {length: 700, loopType: "forward", loopStart: 100, loopLength: 500};
  const picture = pictured(samples, sample, 100, {frames: 1000, end: 1000, view: {from: 250, to: 450}});
  assert.deepEqual([picture.from, picture.frames, picture.start, picture.loop],
                   [250, 200, 300, {from: 400, to: 900, label: ""}]);
  assert.deepEqual(picture.columns, columnExtremes(samples.subarray(250, 450), 100));
  assert.deepEqual([xOf(picture, 250), xOf(picture, 300), xOf(picture, 900)], [0, 25, 100]);
  const context = recordingContext();
  drawPicture(context, picture, 20, COLOURS);
  const of = (style) => context.filled.filter((rect) => rect.style === style).map(({x, width}) => [x, width]);
  assert.deepEqual([of("cut"), of("start"), of("loop"), of("edge")], [[[0, 25]], [[25, 1]], [[75, 25]], [[75, 1]]]);
});
