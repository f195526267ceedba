// The results list beside the console: one entry per file of the run, in
// report order, from the records the converter's worker passes on
// (src/platform/web/worker/host.js). Each entry tells the file's numbers and
// outcome, shows its picture (waveform.js) once it scrolls into view, and
// offers Play, Play original and Save. A file converted from a changed copy
// (krivelan-pack's run) says what was changed, and is drawn from that copy;
// one refused as it is says what krivelan-pack would change to convert it.
// Samples are decoded only to draw a picture or to play, and let go
// afterwards: a picture's columns are gathered in one pass over the data, a
// piece at a time, and it keeps one lowest and highest value per column (and
// its canvas pixels only while in view); Play and Play original decode at
// most PLAYED_FRAMES of a sample, from its start, which a longer one's entry
// says; and only the selected entry keeps its decoded instrument, for the
// tracker keyboard.
//
// Each picture has a legend under it in the picture's own colours (what was
// cut, where the instrument starts, the loop, a stored loop); hovered or
// focused, it tells the cut's size in samples under the cut, and Zoom to the
// start (or the + key on the picture or its buttons, - for back) shows the
// 50 ms around the start instead of the whole file.
//
// A run of 10,000 files keeps 10,000 small records (what an entry needs of
// the worker's record, and the XI file's output once the run is done) but
// elements for one page of entries only: a run longer than a page shows
// "Files 1–100 of N" with Previous and Next page buttons before the list
// (pager.js), and a page's entries, pictures and listeners are made when it
// is shown and let go when it is left. The selection outlasts its page: the tracker
// keyboard goes on playing the selected file, and its entry is marked again
// when its page comes back.
//
//   const results = createResults(list, {wavFile(name) -> File, save(name, blob), saveNote(name) -> text,
//     audition});
//   results.add(records); results.finish(outputs); results.clear({instruments});
//
// A run that makes instruments of files named by note (krivelan-pack
// --instruments) gives each instrument one entry: the records of its files,
// its samples in note order, each with its numbers, its picture and the
// keys the instrument's keymap gives it ("C-0 to D-5"), under the one Play
// and Save of the instrument's XI file.
//
//   results.clear({instruments}): the next run's records of one XI file
//   are one instrument's samples when instruments is true.
//
// Each file's element (the entry's, or within an instrument's entry, its
// sample's .sample element) carries its record in data attributes and, once
// its picture is made, what the picture is drawn from (data-trimmed-to,
// data-start, data-loop, data-keys) and whether the XI file agrees
// (data-agrees); an instrument's entry says data-samples and data-agrees
// for all of them.
import {decodeXiStart, LONGEST_XI_HEADER, readXiHeader} from "./xi_file.js";
import {pcmPieces, pcmSamples} from "./pcm.js";
import {button, createPager} from "./pager.js";
import {noteName} from "./tracker_keys.js";
import {aroundStart, createColumns, cutSpan, drawPicture, NARROWEST_CUT, PICTURE_COLOURS, pictureOf, ZOOM_SECONDS}
  from "./waveform.js";

const PICTURE_WIDTH = 600;
const PICTURE_HEIGHT = 64;
// Play and Play original sound at most this many frames of a sample, from
// its start (95 s at 44.1 kHz), so that a very long one is never decoded
// whole; a changed file up to this long is played as recorded, a longer
// one from its mono copy.
const PLAYED_FRAMES = 1 << 22;
const RECORDED_BYTES = 64 * 1024 * 1024;

// The outcomes of a converted file; every record names one outcome of
// worker/file_record.js.
const CONVERTED = new Set(["cut", "loop", "one to one", "no zero crossing"]);

function outcomeText(record) {
  if (!record.storedLoop) return convertedText(record);
  return `${convertedText(record)}, stored loop: ${record.storedLoop}, frames ${record.loopStart} to ${record.loopEnd - 1}`;
}

function convertedText(record) {
  switch (record.outcome) {
    case "cut": return `${record.cutSamples} samples cut`;
    case "loop": return "loop";
    case "one to one": return "copied one to one";
    case "no zero crossing": return "no zero crossing: copied whole";
    case "max amp": return "not converted: nothing reaches the trigger level";
    case "wav refused": return `not converted: ${record.message}`;
    case "invalid rate": return "not converted: invalid sample rate";
    case "can't write": return "the XI file could not be written";
    default: return "the WAV file could not be read";
  }
}

// The page's option that runs krivelan-pack, as its label names it.
const OPTION = "“Also convert files that need a change first”";

// What an entry needs of the worker's record, and its XI file's output
// ({name, blob}) once the run is done. A changed file's record brings its
// copy (a WAV Blob, null when the browser could not keep it), whose numbers
// the record's are; playsCopy is set once the browser fails to decode the
// file as recorded.
function keptOf(record) {
  return {wavName: record.wavName, xiName: record.xiName, bits: record.bits, sampleRate: record.sampleRate,
          dataStart: record.dataStart, dataSize: record.dataSize, cutSamples: record.cutSamples,
          outcome: record.outcome,
          message: record.message, change: record.change, changed: record.changed, copy: record.copy,
          storedLoop: record.storedLoop, loopStart: record.loopStart, loopEnd: record.loopEnd, playsCopy: false};
}

function framesOf(record) {
  return Math.floor(record.dataSize / (record.bits / 8));
}

function factsText(record) {
  const seconds = record.sampleRate > 0 ? (framesOf(record) / record.sampleRate).toFixed(2) : "?";
  return `${record.bits}-bit, ${record.sampleRate} Hz, ${seconds} s`;
}

// The WAV's data as the converter read it, from its frame from on to the
// one before to: the data start at dataStart and span up to dataSize bytes
// (fewer where the file ends first).
function wavData(file, record, {from, to}) {
  const frameBytes = record.bits / 8;
  const end = record.dataStart + Math.min(record.dataSize, to * frameBytes);
  return file.slice(record.dataStart + from * frameBytes, end);
}

// The columns of the frames in view, in one pass over their data.
async function columnsOf(file, record, view) {
  const columns = createColumns(PICTURE_WIDTH, view.to - view.from);
  for await (const samples of pcmPieces(wavData(file, record, view), record.bits)) columns.add(samples);
  return columns.done();
}

// The samples Play original sounds: those of the data's start.
async function playedSamples(file, record) {
  const bytes = await wavData(file, record, {from: 0, to: PLAYED_FRAMES}).arrayBuffer();
  return pcmSamples(new Uint8Array(bytes), record.bits);
}

// A changed file's copy, which the converter read.
function copyOf(record) {
  if (!record.copy) throw new Error("the browser had no room for the changed copy");
  return record.copy;
}

// The WAV frame the XI sample's data end before: the data's end, less the
// frame a prepared loop leaves out; a stored loop's end unless the sample
// was copied one to one.
function endOf(record) {
  if (record.storedLoop && record.outcome !== "one to one") return record.loopEnd;
  return framesOf(record) - (record.outcome === "loop" ? 1 : 0);
}

// Whether the XI sample says what the record says: its width, its length
// (from the cut to endOf), whether and how it loops, and a stored loop's
// frames.
function agrees(sample, record) {
  const loopType = record.storedLoop || (record.outcome === "loop" ? "forward" : "none");
  const storedAt = !record.storedLoop || (sample.loopStart === record.loopStart - record.cutSamples &&
                                          sample.loopLength === record.loopEnd - record.loopStart);
  return sample.bits === record.bits && sample.loopType === loopType && storedAt &&
         sample.length === endOf(record) - record.cutSamples;
}

// The keys the keymap gives sample index, as runs of notes: "C-0 to D-5".
function keysOf(keymap, index) {
  const runs = [];
  keymap.forEach((sample, key) => {
    if (sample !== index) return;
    if (runs.length > 0 && runs.at(-1).to === key - 1) runs.at(-1).to = key;
    else runs.push({from: key, to: key});
  });
  if (runs.length === 0) return "no key";
  return runs.map(({from, to}) => (from === to ? noteName(from) : `${noteName(from)} to ${noteName(to)}`)).join(", ");
}

function paragraph(className, text) {
  const made = document.createElement("p");
  made.className = className;
  made.textContent = text;
  return made;
}

function span(className, text = "") {
  const made = document.createElement("span");
  made.className = className;
  made.textContent = text;
  return made;
}

// What a file's picture shows, in the words of its legend and of its label
// for screen readers.
function legendOf(record) {
  const items = [];
  if (record.cutSamples > 0) items.push(["cut", "cut"]);
  items.push(["start", "start"]);
  if (record.storedLoop) items.push(["loop", "stored loop"]);
  else if (record.outcome === "loop") items.push(["loop", "loop"]);
  const legend = document.createElement("p");
  legend.className = "legend";
  for (const [kind, words] of items) legend.append(span(`swatch ${kind}`), span("words", words));
  return legend;
}

// The cut's size under it, at middle percent of the picture's width: from
// there to the right on the left half, up to there on the right half, so
// that it never runs off the page.
function pointAt(size, middle, samples) {
  const words = `${count(samples)} samples cut`;
  const left = middle < 50;
  Object.assign(size.style, left ? {left: `${middle}%`, right: ""} : {left: "", right: `${100 - middle}%`});
  size.textContent = left ? `▲ ${words}` : `${words} ▲`;
}

function pictureLabel(record, zoomed) {
  const shown = zoomed ? `the ${ZOOM_SECONDS * 1000} ms around the start of ${record.wavName}` : record.wavName;
  const cut = record.cutSamples > 0 ? `; the dark red part, ${count(record.cutSamples)} samples, is cut` : "";
  const loop = record.storedLoop ? `; the teal span between the cyan marks is the stored loop (${record.storedLoop})`
    : record.outcome === "loop" ? "; the teal span between the cyan marks is the loop" : "";
  return `Waveform of ${shown}${cut}; the yellow line is where the instrument starts${loop}`;
}

const copyNote = () =>
  paragraph("plays-copy", "Play original plays the mono copy: the browser cannot decode the file as recorded.");

const count = (number) => number.toLocaleString("en");

const playedNote = (record) => paragraph("played-start",
  `Too long to play whole: Play and Play original sound its first ${
    (PLAYED_FRAMES / record.sampleRate).toFixed(1)} seconds.`);

export function createResults(list, {wavFile, save, saveNote = () => "", audition}) {
  // One entry per file or instrument, in report order: {xiName, files: the
  // kept records, output: its XI file's ({name, blob}) once the run is done}.
  const entries = [];
  const instrumentAt = new Map();  // an instrument run's XI names -> their entries' indexes
  let instruments = false;  // whether the run makes instruments
  let selected = -1;   // the index of the selected entry
  // The page's entries: {index, entry, item, files: [{record, element, canvas}], picture}.
  const pager = createPager(list, {viewOf, leave: () => observer.disconnect()});

  const isInstrument = (entry) => entry.files.length > 1;
  // The legend's colours are the picture's.
  for (const [name, colour] of Object.entries(PICTURE_COLOURS)) list.style.setProperty(`--picture-${name}`, colour);

  // A file's picture of the frames in view (all of them unless given), from
  // its WAV data or its copy.
  async function pictureOfFile({record}, sample, view = {from: 0, to: framesOf(record)}) {
    const read = record.changed ? copyOf(record) : wavFile(record.wavName);
    return pictureOf(await columnsOf(read, record, view), sample, PICTURE_WIDTH,
                     {frames: framesOf(record), end: endOf(record), view,
                      loopLabel: record.storedLoop ? "stored loop" : ""});
  }

  // Works out the pictures of an entry's files from its XI file's headers
  // over the WAV's data, and marks each file with what its picture is drawn
  // from and whether the XI file agrees with its record; an instrument's
  // files also get the keys the keymap gives them. The samples go once the
  // pictures' columns are made.
  async function makePictures(view) {
    const {entry, item, files} = view;
    const blob = entry.output.blob;
    const instrument = readXiHeader(new Uint8Array(await blob.slice(0, LONGEST_XI_HEADER).arrayBuffer()));
    const counted = instrument.samples.length === files.length;
    const pictures = await Promise.all(files.map(async (file, index) => {
      const {record, element} = file;
      const sample = instrument.samples[index] ?? instrument.samples[0];
      const picture = await pictureOfFile(file, sample);
      file.sample = sample;
      file.pictures = {whole: picture, start: null};
      const agreed = counted && agrees(sample, record) && picture.trimmed.to === record.cutSamples;
      Object.assign(element.dataset, {trimmedTo: picture.trimmed.to, start: picture.start, agrees: agreed,
                                      loop: picture.loop ? `${picture.loop.from}-${picture.loop.to}` : ""});
      // A named instrument is krivelan-pack's, even of one sample.
      if (instrument.name !== "") {
        element.dataset.keys = keysOf(instrument.keymap, index);
        element.querySelector("canvas").before(paragraph("keys", `Plays on ${element.dataset.keys}`));
      }
      return {picture, agreed};
    }));
    const agreed = pictures.every((made) => made.agreed);
    if (isInstrument(entry)) item.dataset.agrees = agreed;
    if (!agreed) item.append(paragraph("mismatch", "The XI file does not match the report."));
  }

  // The picture the file shows, whole or around its start, with the cut at
  // least NARROWEST_CUT pixels wide on the screen too, and the cut's size
  // under it.
  function draw(file) {
    const {canvas, tip, pictures} = file;
    const picture = file.zoomed ? pictures.start : pictures.whole;
    Object.assign(canvas, {width: PICTURE_WIDTH, height: PICTURE_HEIGHT});
    const onScreen = canvas.clientWidth > 0 ? Math.ceil((NARROWEST_CUT * PICTURE_WIDTH) / canvas.clientWidth) : 0;
    const narrowest = Math.max(NARROWEST_CUT, onScreen);
    drawPicture(canvas.getContext("2d"), picture, PICTURE_HEIGHT, PICTURE_COLOURS, narrowest);
    const cut = cutSpan(picture, narrowest);
    tip.hidden = !cut;
    if (cut) pointAt(tip.firstChild, (100 * (cut.left + cut.right)) / 2 / PICTURE_WIDTH, file.record.cutSamples);
    canvas.setAttribute("aria-label", pictureLabel(file.record, file.zoomed));
  }

  // Between the whole file and the 50 ms around its start; the second
  // picture is made from the samples, read again, when first asked for.
  async function zoom(file, zoomed) {
    if (!file.pictures || file.zoomed === zoomed) return;
    const {record, pictures} = file;
    const {start, frames} = pictures.whole;
    pictures.start ??= await pictureOfFile(file, file.sample, aroundStart(start, frames, record.sampleRate));
    file.zoomed = zoomed;
    file.zoomButton.textContent = zoomed ? "Whole file (-)" : "Zoom to the start (+)";
    draw(file);
  }

  // A canvas in view holds its pixels; one out of view gives them up and
  // is drawn again from the pictures' columns when it comes back.
  function show(view, inView) {
    const canvases = view.files.map((file) => file.canvas).filter(Boolean);
    if (!inView) {
      for (const canvas of canvases) canvas.width = 0;
      return;
    }
    view.picture ??= makePictures(view);
    view.picture.then(() => {
      for (const file of view.files) {
        if (file.canvas?.width === 0) draw(file);
        if (file.zoomButton) file.zoomButton.disabled = false;
      }
    }, (error) => {
      if (!view.item.querySelector(".mismatch")) {
        view.item.append(paragraph("mismatch", `No picture: ${error.message}`));
      }
    });
  }

  // An entry of a page left may still be reported once it has gone.
  const observer = new IntersectionObserver((seen) => {
    for (const {isIntersecting, target} of seen) {
      const view = pager.viewAt(Number(target.dataset.index));
      if (view?.item === target) show(view, isIntersecting);
    }
  });

  function select(index) {
    if (selected === index) return;
    pager.viewAt(selected)?.item.removeAttribute("aria-current");
    selected = index;
    pager.viewAt(index).item.setAttribute("aria-current", "true");
    const {output, xiName, files} = entries[index];
    audition.select(output ? {
      name: xiName,
      // Decoded when first played, and let go with the selection.
      instrument: () => decodeXiStart(output.blob, PLAYED_FRAMES),
    } : {name: files[0].wavName});
  }

  // A changed file sounds as recorded, in all of its channels, where the
  // browser can decode it; elsewhere its mono copy stands in, and its
  // element says so from then on. A very long one plays its copy's start.
  async function playOriginal({record, element}) {
    if (!record.changed) {
      audition.playOriginal(await playedSamples(wavFile(record.wavName), record), record.sampleRate);
      return;
    }
    if (!record.playsCopy && wavFile(record.wavName).size <= RECORDED_BYTES) {
      try {
        await audition.playRecorded(wavFile(record.wavName));
        return;
      } catch {
        record.playsCopy = true;
        element.querySelector(".file-controls").before(copyNote());
      }
    }
    audition.playOriginal(await playedSamples(copyOf(record), record), record.sampleRate,
                          `the mono copy of ${record.wavName}`);
  }

  for (const type of ["focusin", "click"]) {
    list.addEventListener(type, (event) => {
      const item = event.target.closest("li");
      if (item) select(Number(item.dataset.index));
    });
  }

  // + zooms the picture of the file whose picture or buttons have the
  // focus to its start, - shows it whole again.
  const ZOOM_KEYS = new Map([["+", true], ["-", false]]);
  list.addEventListener("keydown", (event) => {
    const zoomed = ZOOM_KEYS.get(event.key);
    const item = event.target.closest("li");
    if (zoomed === undefined || !item || event.ctrlKey || event.altKey || event.metaKey) return;
    const file = pager.viewAt(Number(item.dataset.index))?.files.find(({element}) => element.contains(event.target));
    if (!file?.canvas) return;
    event.preventDefault();
    zoom(file, zoomed);
  });

  // One file's part of an entry, in element: its numbers and outcome, what
  // was changed, its picture, and Play original into controls.
  function fileOf(index, record, element, controls, titled) {
    // A refused WAV file's numbers were never read.
    const facts = record.outcome === "wav refused" ? outcomeText(record)
                                                   : `${factsText(record)}: ${outcomeText(record)}`;
    if (titled) {
      const title = record.xiName ? `${record.wavName} → ${record.xiName}` : `${record.wavName} (no XI file)`;
      element.append(paragraph("names", title));
    } else {
      element.append(paragraph("names", record.wavName));
    }
    element.append(paragraph("facts", facts));
    if (record.changed) element.append(paragraph("change", `Changed first: ${record.change}`));
    else if (record.change) element.append(paragraph("change", `${OPTION} would convert it: ${record.change}`));
    // The record, as the page was told it, for whoever checks the list.
    Object.assign(element.dataset, {wav: record.wavName, xi: record.xiName, outcome: record.outcome,
                                    bits: record.bits, rate: record.sampleRate, dataSize: record.dataSize,
                                    cut: record.cutSamples, message: record.message,
                                    change: record.changed ? record.change : "",
                                    wouldChange: record.changed ? "" : record.change,
                                    storedLoop: record.storedLoop});
    const file = {record, element, canvas: null, tip: null, zoomButton: null, zoomed: false, sample: null,
                  pictures: null};
    if (CONVERTED.has(record.outcome)) {
      file.canvas = Object.assign(document.createElement("canvas"), {width: 0, height: PICTURE_HEIGHT, tabIndex: 0});
      file.canvas.setAttribute("role", "img");
      file.canvas.setAttribute("aria-label", pictureLabel(record, false));
      // Shown while the picture is hovered or focused; the label says it already.
      const tip = paragraph("cut-tip", "");
      tip.setAttribute("aria-hidden", "true");
      tip.append(span("size"));
      file.tip = tip;
      element.append(file.canvas, tip, legendOf(record));
      file.zoomButton = button("Zoom to the start (+)", "zoom", () => zoom(file, !file.zoomed));
      file.zoomButton.disabled = true;
    }
    if (record.dataSize >= record.bits / 8 && (record.bits === 8 || record.bits === 16) && record.sampleRate > 0) {
      controls.append(button("Play original", "play-original", () => {
        select(index);
        return audition.attempt(record.wavName, () => {
          audition.ready();
          return playOriginal(file);
        });
      }));
    }
    if (file.zoomButton) controls.append(file.zoomButton);
    if (framesOf(record) > PLAYED_FRAMES && record.sampleRate > 0) element.append(playedNote(record));
    if (record.playsCopy) element.append(copyNote());
    return file;
  }

  function viewOf(index) {
    const entry = entries[index];
    const item = document.createElement("li");
    item.dataset.index = index;
    if (index === selected) item.setAttribute("aria-current", "true");
    const controls = document.createElement("p");
    controls.className = "controls file-controls";
    const view = {index, entry, item, files: [], picture: null};
    if (isInstrument(entry)) {
      Object.assign(item.dataset, {xi: entry.xiName, samples: entry.files.length});
      item.append(paragraph("names", `${entry.xiName}: an instrument of ${entry.files.length} samples`));
      entry.files.forEach((record, at) => {
        const element = document.createElement("div");
        element.className = "sample";
        element.setAttribute("role", "group");
        element.setAttribute("aria-label", `Sample ${at + 1}: ${record.wavName}`);
        const own = document.createElement("p");
        own.className = "controls file-controls";
        view.files.push(fileOf(index, record, element, own, false));
        element.append(own);
        item.append(element);
      });
      controls.className = "controls";
    } else {
      view.files.push(fileOf(index, entry.files[0], item, controls, true));
    }
    item.append(controls);
    if (entry.output) offer(view);
    return view;
  }

  // Play and Save for an entry whose XI file was made.
  function offer(view) {
    const {index, entry, item} = view;
    const controls = item.querySelector(":scope > .controls");
    controls.prepend(button("Play", "play", () => {
      select(index);
      audition.play();
    }));
    controls.append(button(`Save ${entry.xiName}`, "save", () => save(entry.xiName, entry.output.blob)));
    // What a single download would do to a name the browser cannot keep.
    const note = saveNote(entry.xiName);
    if (note) controls.append(` (${note})`);
    observer.observe(item);
  }

  // A record joins the instrument its XI file is, or makes an entry; the
  // entry's element, on the page, is made again with it.
  function keep(record) {
    const kept = keptOf(record);
    const joined = instruments && kept.xiName ? instrumentAt.get(kept.xiName) : undefined;
    if (joined === undefined) {
      if (instruments && kept.xiName) instrumentAt.set(kept.xiName, entries.length);
      entries.push({xiName: kept.xiName, files: [kept], output: null});
      pager.added(entries.length);
      return;
    }
    entries[joined].files.push(kept);
    pager.remade(joined);
  }

  return {
    add(added) {
      for (const record of added) keep(record);
      pager.showRange();
    },
    // The XI files made, {name, blob}, once the run is done. An output's
    // blob is read only when its entry needs the data.
    finish(outputs) {
      const byName = new Map(outputs.map((output) => [output.name, output]));
      for (const entry of entries) {
        const output = entry.xiName ? byName.get(entry.xiName) : undefined;
        if (!output) continue;
        entry.output = output;
        // The output's name is the same text: one string is kept, not two.
        entry.xiName = output.name;
        for (const record of entry.files) record.xiName = output.name;
      }
      for (const view of pager.views()) if (view.entry.output) offer(view);
      // The range is read out when the user turns a page, not while a run adds to it.
      pager.announce();
    },
    clear({instruments: making = false} = {}) {
      observer.disconnect();
      entries.length = 0;
      instrumentAt.clear();
      instruments = making;
      selected = -1;
      audition.select(null);
      pager.clear();
    },
  };
}
