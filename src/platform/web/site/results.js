// The results list beside the console: one entry per file of the run, in
// report order, from the records the converter's worker passes on (worker/
// host.js). Each entry tells the file's numbers and outcome, shows its
// picture (waveform.js) once it scrolls into view, and offers Play, Play
// original and Save. A file converted from a changed copy (krivelan-pack's
// run) says what was changed, and is drawn from that copy; one refused as it
// is says what krivelan-pack would change to convert it. Samples are decoded
// only to draw a picture or to play, and let go afterwards: a picture keeps
// one lowest and highest value per column (and its canvas pixels only while
// in view), and only the selected entry keeps its decoded instrument, for
// the tracker keyboard.
//
// A run of 10,000 files keeps 10,000 small records (what an entry needs of
// the worker's record, and the XI file's output once the run is done) but
// elements for one page of entries only: a run longer than a page shows
// "Files 1–100 of N" with Previous and Next page buttons before the list,
// and a page's entries, pictures and listeners are made when it is shown
// and let go when it is left. The selection outlasts its page: the tracker
// keyboard goes on playing the selected file, and its entry is marked again
// when its page comes back.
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
const PAGE_SIZE = 100;

const CONVERTED = new Set(["cut", "loop", "one to one", "no zero crossing"]);
// Every record names one of these; a record keeps the one string of its
// outcome, not a copy of its own.
const OUTCOMES = [...CONVERTED, "max amp", "wav refused", "invalid rate", "can't write", "can't read"];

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
          outcome: OUTCOMES.find((outcome) => outcome === record.outcome) ?? record.outcome,
          message: record.message, change: record.change, changed: record.changed, copy: record.copy,
          playsCopy: false, output: null};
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

// A changed file's copy, which the converter read.
function copyOf(record) {
  if (!record.copy) throw new Error("the browser had no room for the changed copy");
  return record.copy;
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

const copyNote = () =>
  paragraph("plays-copy", "Play original plays the mono copy: the browser cannot decode the file as recorded.");

const count = (number) => number.toLocaleString("en");

// The page controls, put before the list once the run is longer than a
// page; turn(by) is called with the number of files to move by.
function pagesOf(list, turn) {
  const nav = document.createElement("nav");
  nav.className = "pages";
  nav.setAttribute("aria-label", "Pages of the converted files");
  const range = paragraph("range", "");
  range.setAttribute("aria-live", "off");
  const previous = button("Previous page", "previous", () => turn(-PAGE_SIZE));
  const next = button("Next page", "next", () => turn(PAGE_SIZE));
  for (const control of [previous, next]) control.setAttribute("aria-controls", list.id);
  nav.append(previous, range, next);
  return {nav, range, previous, next};
}

export function createResults(list, {wavFile, save, saveNote = () => "", audition}) {
  const records = [];  // one kept record per file, in report order
  let first = 0;       // the index of the page's first file
  let shown = [];      // the page's entries: {index, record, item, canvas, picture: a promise once made}
  let selected = -1;   // the index of the selected file
  const pages = pagesOf(list, turn);

  // Works out an entry's picture from its XI file's header over the WAV's
  // data, and marks the entry with what the picture is drawn from and
  // whether the XI file agrees with the record. The samples go once the
  // picture's columns are made.
  async function makePicture(entry) {
    const {record, item} = entry;
    const blob = record.output.blob;
    const header = readXiHeader(new Uint8Array(await blob.slice(0, XI_HEADER_SIZE).arrayBuffer()));
    const read = record.changed ? copyOf(record) : wavFile(record.wavName);
    const picture = pictureOf(await wavSamples(read, record), header, PICTURE_WIDTH, framesOf(record));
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

  // An entry of a page left may still be reported once it has gone.
  const observer = new IntersectionObserver((seen) => {
    for (const {isIntersecting, target} of seen) {
      const entry = shown[target.dataset.index - first];
      if (entry?.item === target) show(entry, isIntersecting);
    }
  });

  function select(index) {
    if (selected === index) return;
    shown[selected - first]?.item.removeAttribute("aria-current");
    selected = index;
    shown[index - first].item.setAttribute("aria-current", "true");
    const {output, xiName} = records[index];
    audition.select(output ? {
      name: xiName,
      // Decoded when first played, and let go with the selection.
      instrument: async () => decodeXi(await output.blob.arrayBuffer()),
    } : null);
  }

  // A changed file sounds as recorded, in all of its channels, where the
  // browser can decode it; elsewhere its mono copy stands in, and its entry
  // says so from then on.
  async function playOriginal(entry) {
    const {record, item} = entry;
    if (!record.changed) {
      audition.playOriginal(await wavSamples(wavFile(record.wavName), record), record.sampleRate);
      return;
    }
    if (!record.playsCopy) {
      try {
        await audition.playRecorded(wavFile(record.wavName));
        return;
      } catch {
        record.playsCopy = true;
        item.querySelector(".controls").before(copyNote());
      }
    }
    audition.playOriginal(await wavSamples(copyOf(record), record), record.sampleRate,
                          `the mono copy of ${record.wavName}`);
  }

  for (const type of ["focusin", "click"]) {
    list.addEventListener(type, (event) => {
      const item = event.target.closest("li");
      if (item) select(Number(item.dataset.index));
    });
  }

  function entryOf(index) {
    const record = records[index];
    const item = document.createElement("li");
    item.dataset.index = index;
    if (index === selected) item.setAttribute("aria-current", "true");
    const title = record.xiName ? `${record.wavName} → ${record.xiName}` : `${record.wavName} (no XI file)`;
    // A refused WAV file's numbers were never read.
    const facts = record.outcome === "wav refused" ? outcomeText(record) : `${factsText(record)}: ${outcomeText(record)}`;
    item.append(paragraph("names", title), paragraph("facts", facts));
    if (record.changed) item.append(paragraph("change", `Changed first: ${record.change}`));
    else if (record.change) item.append(paragraph("change", `${OPTION} would convert it: ${record.change}`));
    // The record, as the page was told it, for whoever checks the list.
    Object.assign(item.dataset, {wav: record.wavName, xi: record.xiName, outcome: record.outcome, bits: record.bits,
                                 rate: record.sampleRate, dataSize: record.dataSize, cut: record.cutSamples,
                                 message: record.message, change: record.changed ? record.change : "",
                                 wouldChange: record.changed ? "" : record.change});
    const entry = {index, record, item, canvas: null, picture: null};
    if (CONVERTED.has(record.outcome)) {
      entry.canvas = Object.assign(document.createElement("canvas"), {width: 0, height: PICTURE_HEIGHT});
      entry.canvas.setAttribute("role", "img");
      entry.canvas.setAttribute("aria-label", `Waveform of ${record.wavName}; the shaded part is cut`);
      item.append(entry.canvas);
    }
    const controls = document.createElement("p");
    controls.className = "controls";
    if (record.dataSize >= record.bits / 8 && (record.bits === 8 || record.bits === 16) && record.sampleRate > 0) {
      controls.append(button("Play original", "play-original", () => {
        select(index);
        audition.ready();
        return playOriginal(entry);
      }));
    }
    if (record.playsCopy) item.append(copyNote());
    item.append(controls);
    if (record.output) offer(entry);
    return entry;
  }

  // Play and Save for an entry whose XI file was made.
  function offer(entry) {
    const {index, record, item} = entry;
    const controls = item.querySelector(".controls");
    controls.prepend(button("Play", "play", () => {
      select(index);
      audition.play();
    }));
    controls.append(button(`Save ${record.xiName}`, "save", () => save(record.xiName, record.output.blob)));
    // What a single download would do to a name the browser cannot keep.
    const note = saveNote(record.xiName);
    if (note) controls.append(` (${note})`);
    observer.observe(item);
  }

  function showRange() {
    const last = Math.min(first + PAGE_SIZE, records.length);
    if (records.length <= PAGE_SIZE) pages.nav.remove();
    else if (!pages.nav.isConnected) list.before(pages.nav);
    pages.range.textContent = `Files ${count(first + 1)}–${count(last)} of ${count(records.length)}`;
    pages.previous.disabled = first === 0;
    pages.next.disabled = last === records.length;
  }

  // Lets the page's entries go and makes those of the page from index start.
  function showPage(start) {
    observer.disconnect();
    first = start;
    list.start = first + 1;
    shown = [];
    for (let index = first; index < Math.min(first + PAGE_SIZE, records.length); ++index) shown.push(entryOf(index));
    list.replaceChildren(...shown.map((entry) => entry.item));
    showRange();
  }

  // A button that the page change disables hands the focus to the other one.
  function turn(by) {
    showPage(first + by);
    const [pressed, other] = by < 0 ? [pages.previous, pages.next] : [pages.next, pages.previous];
    if (pressed.disabled) other.focus();
  }

  return {
    add(added) {
      for (const record of added) {
        records.push(keptOf(record));
        if (records.length - 1 < first + PAGE_SIZE) {
          shown.push(entryOf(records.length - 1));
          list.append(shown.at(-1).item);
        }
      }
      showRange();
    },
    // The XI files made, {name, blob}, once the run is done. An output's
    // blob is read only when its entry needs the data.
    finish(outputs) {
      const byName = new Map(outputs.map((output) => [output.name, output]));
      for (const record of records) {
        const output = record.xiName ? byName.get(record.xiName) : undefined;
        if (!output) continue;
        record.output = output;
        // The output's name is the same text: one string is kept, not two.
        record.xiName = output.name;
      }
      for (const entry of shown) if (entry.record.output) offer(entry);
      // The range is read out when the user turns a page, not while a run adds to it.
      pages.range.setAttribute("aria-live", "polite");
    },
    clear() {
      observer.disconnect();
      records.length = 0;
      shown = [];
      first = 0;
      selected = -1;
      audition.select(null);
      list.replaceChildren();
      list.removeAttribute("start");
      pages.range.setAttribute("aria-live", "off");
      showRange();
    },
  };
}
