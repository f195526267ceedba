// The results list beside the console: one entry per file of the run, in
// report order, from the records the converter's worker passes on (worker/
// host.js). Each entry tells the file's numbers and outcome, shows its
// picture (waveform.js) once it scrolls into view, and offers Play, Play
// original and Save. Samples are decoded only to draw a picture or to play,
// and let go afterwards: a picture keeps one lowest and highest value per
// column (and its canvas pixels only while in view), and only the selected
// entry keeps its decoded instrument, for the tracker keyboard.
//
//   const results = createResults(list, {wavFile(name) -> File, save(name, blob), saveNote(name) -> text,
//     audition});
//   results.add(records); results.finish(outputs); results.clear();
//
// Each entry's element carries its record in data attributes and, once its
// picture is made, what the picture is drawn from (data-trimmed-to,
// data-start, data-loop) and whether the XI file agrees (data-agrees).
import {decodeXi, readXiHeader, XI_HEADER_SIZE} from "./xi_file.js";
import {pcmSamples} from "./pcm.js";
import {drawPicture, pictureOf} from "./waveform.js";

const PICTURE_WIDTH = 600;
const PICTURE_HEIGHT = 64;

const CONVERTED = new Set(["cut", "loop", "one to one", "no zero crossing"]);

function outcomeText(record) {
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

function framesOf(record) {
  return Math.floor(record.dataSize / (record.bits / 8));
}

function factsText(record) {
  const seconds = record.sampleRate > 0 ? (framesOf(record) / record.sampleRate).toFixed(2) : "?";
  return `${record.bits}-bit, ${record.sampleRate} Hz, ${seconds} s`;
}

// The WAV's data as the converter read it: from dataStart, up to dataSize
// bytes (fewer where the file ends first).
async function wavSamples(file, record) {
  const bytes = await file.slice(record.dataStart, record.dataStart + record.dataSize).arrayBuffer();
  return pcmSamples(new Uint8Array(bytes), record.bits);
}

// Whether the XI file says what the record says: its width, its length (the
// WAV's frames less the cut and, for a loop, the frame the loop leaves out)
// and whether it loops.
function agrees(instrument, record) {
  const looped = record.outcome === "loop";
  return instrument.bits === record.bits && instrument.loopType === (looped ? "forward" : "none") &&
         instrument.length === framesOf(record) - record.cutSamples - (looped ? 1 : 0);
}

function button(text, className, onClick) {
  const made = document.createElement("button");
  made.type = "button";
  made.className = className;
  made.textContent = text;
  made.addEventListener("click", onClick);
  return made;
}

function paragraph(className, text) {
  const made = document.createElement("p");
  made.className = className;
  made.textContent = text;
  return made;
}

export function createResults(list, {wavFile, save, saveNote = () => "", audition}) {
  const entries = [];  // {record, item, canvas, blob, picture: a promise once made}
  let selected = null;

  // Works out an entry's picture from its XI file's header over the WAV's
  // data, and marks the entry with what the picture is drawn from and
  // whether the XI file agrees with the record. The samples go once the
  // picture's columns are made.
  async function makePicture(entry) {
    const {record, item, blob} = entry;
    const header = readXiHeader(new Uint8Array(await blob.slice(0, XI_HEADER_SIZE).arrayBuffer()));
    const picture = pictureOf(await wavSamples(wavFile(record.wavName), record), header, PICTURE_WIDTH,
                              framesOf(record));
    const agreed = agrees(header, record) && picture.trimmed.to === record.cutSamples;
    Object.assign(item.dataset, {trimmedTo: picture.trimmed.to, start: picture.start, agrees: agreed,
                                 loop: picture.loop ? `${picture.loop.from}-${picture.loop.to}` : ""});
    if (!agreed) item.append(paragraph("mismatch", "The XI file does not match the report."));
    return picture;
  }

  // A canvas in view holds its pixels; one out of view gives them up and
  // is drawn again from the picture's columns when it comes back.
  function show(entry, inView) {
    const {canvas} = entry;
    if (!inView) {
      canvas.width = 0;
      return;
    }
    entry.picture ??= makePicture(entry);
    entry.picture.then((picture) => {
      if (canvas.width !== 0) return;
      Object.assign(canvas, {width: PICTURE_WIDTH, height: PICTURE_HEIGHT});
      drawPicture(canvas.getContext("2d"), picture, PICTURE_HEIGHT);
    }, (error) => {
      if (!entry.item.querySelector(".mismatch")) {
        entry.item.append(paragraph("mismatch", `No picture: ${error.message}`));
      }
    });
  }

  const observer = new IntersectionObserver((seen) => {
    for (const {isIntersecting, target} of seen) show(entries[target.dataset.index], isIntersecting);
  });

  function select(entry) {
    if (selected === entry) return;
    selected?.item.removeAttribute("aria-current");
    selected = entry;
    entry.item.setAttribute("aria-current", "true");
    audition.select(entry.blob ? {
      name: entry.record.xiName,
      // Decoded when first played, and let go with the selection.
      instrument: async () => decodeXi(await entry.blob.arrayBuffer()),
    } : null);
  }

  function entryOf(record) {
    const item = document.createElement("li");
    item.dataset.index = entries.length;
    const title = record.xiName ? `${record.wavName} → ${record.xiName}` : `${record.wavName} (no XI file)`;
    // A refused WAV file's numbers were never read.
    const facts = record.outcome === "wav refused" ? outcomeText(record) : `${factsText(record)}: ${outcomeText(record)}`;
    item.append(paragraph("names", title), paragraph("facts", facts));
    if (record.change) item.append(paragraph("change", `Changed first: ${record.change}`));
    // The record, as the page was told it, for whoever checks the list.
    Object.assign(item.dataset, {wav: record.wavName, xi: record.xiName, outcome: record.outcome, bits: record.bits,
                                 rate: record.sampleRate, dataSize: record.dataSize, cut: record.cutSamples,
                                 message: record.message, change: record.change ?? ""});
    const entry = {record, item, canvas: null, blob: null, picture: null};
    item.addEventListener("focusin", () => select(entry));
    item.addEventListener("click", () => select(entry));
    if (CONVERTED.has(record.outcome)) {
      entry.canvas = Object.assign(document.createElement("canvas"), {width: 0, height: PICTURE_HEIGHT});
      entry.canvas.setAttribute("role", "img");
      entry.canvas.setAttribute("aria-label", `Waveform of ${record.wavName}; the shaded part is cut`);
      item.append(entry.canvas);
    }
    const controls = document.createElement("p");
    controls.className = "controls";
    if (record.dataSize >= record.bits / 8 && (record.bits === 8 || record.bits === 16) && record.sampleRate > 0) {
      controls.append(button("Play original", "play-original", async () => {
        select(entry);
        audition.ready();
        audition.playOriginal(await wavSamples(wavFile(record.wavName), record), record.sampleRate);
      }));
    }
    item.append(controls);
    entries.push(entry);
    return item;
  }

  function attach(entry, blob) {
    entry.blob = blob;
    const controls = entry.item.querySelector(".controls");
    controls.prepend(button("Play", "play", () => {
      select(entry);
      audition.play();
    }));
    controls.append(button(`Save ${entry.record.xiName}`, "save", () => save(entry.record.xiName, blob)));
    // What a single download would do to a name the browser cannot keep.
    const note = saveNote(entry.record.xiName);
    if (note) controls.append(` (${note})`);
    observer.observe(entry.item);
  }

  return {
    add(records) {
      list.append(...records.map(entryOf));
    },
    // The XI files made, {name, blob}, once the run is done.
    finish(outputs) {
      const byName = new Map(outputs.map(({name, blob}) => [name, blob]));
      for (const entry of entries) {
        const blob = byName.get(entry.record.xiName);
        if (entry.record.xiName && blob) attach(entry, blob);
      }
    },
    clear() {
      observer.disconnect();
      entries.length = 0;
      selected = null;
      audition.select(null);
      list.replaceChildren();
    },
  };
}
