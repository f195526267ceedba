// The web edition's page: choosing files, running the converter in its
// worker, showing the report grid and the progress, and saving the results.
import {createAudition} from "./audition.js";
import {amountsText, listChosen} from "./chosen_files.js";
import {downloadNote} from "./download_names.js";
import {createGrid} from "./grid.js";
import {pickedFromDrop, pickedFromInput} from "./picking.js";
import {saveAsOneModule} from "./one_module.js";
import {createResults} from "./results.js";
import {conversionOf, createRunner} from "./runner.js";
import {canSaveIntoFolder, download, saveIntoFolder, zipArchive} from "./saving.js";
import {startWorker} from "./worker_start.js";

const element = (id) => document.getElementById(id);

const NOTHING_PICKED = {files: [], folders: []};

// Whatever escapes the page's own handling is shown, with its reason; the
// controls stay as they are.
function showEscaped(reason) {
  const shown = element("escaped");
  shown.textContent = `Something on the page went wrong: ${String(reason?.message ?? reason).replace(/\.$/, "")}. ` +
      "If the page stops working, load it again.";
  shown.hidden = false;
}
window.addEventListener("unhandledrejection", (event) => showEscaped(event.reason));
window.addEventListener("error", (event) => showEscaped(event.error ?? event.message));

const grid = createGrid(element("screen"));
let picked = NOTHING_PICKED;
let outputs = [];
let runFiles = new Map();  // the run's picked files by name
let drawing = false;
let runOnNothing = false;

function drawSoon() {
  if (drawing) return;
  drawing = true;
  requestAnimationFrame(() => {
    drawing = false;
    grid.render();
  });
}

// The files chosen, shown and given to the converter's worker at once.
function choose(files) {
  picked = files;
  showPicked();
  runner.give(picked);
}

function showPicked() {
  const count = picked.files.length;
  element("picked").textContent =
      count === 0 ? "No files chosen yet." : `${count} file${count === 1 ? "" : "s"} chosen:`;
  listChosen(element("picked-files"), picked.files);
}

function showProgress({filesDone, filesTotal, bytesDone, bytesTotal}) {
  const progress = element("progress");
  progress.max = Math.max(bytesTotal, 1);
  progress.value = Math.min(bytesDone, progress.max);
  element("progress-text").textContent =
      `${filesDone} of ${filesTotal} files, ${amountsText(bytesDone, bytesTotal)}`;
}

const results = createResults(element("outputs"), {
  wavFile: (name) => runFiles.get(name),
  save: download,
  saveNote: downloadNote,
  audition: createAudition(element("audition")),
});

function showOutputs() {
  results.finish(outputs);
  element("save-all").disabled = outputs.length === 0;
  element("save-module").disabled = outputs.length === 0;
  element("save-status").textContent = outputs.length === 0 ? "No XI files were made." : "";
  showModuleReport("");
}

function finishRun(state, message) {
  element("convert").disabled = false;
  grid.render();
  if (message) element("progress-text").textContent = message;
  document.body.dataset.state = state;
  bringIntoView(element("results"));
}

// Scrolls the section's top to the window's top unless all of it is in view
// already, by whole pixels: scrollIntoView may leave a top that stands a
// fraction of a pixel above the window's.
function bringIntoView(section) {
  const {top, bottom} = section.getBoundingClientRect();
  if (top >= 0 && bottom <= innerHeight) return;
  window.scrollBy(0, Math.floor(top));
}

const runner = createRunner(startWorker, {
  console(ops) {
    grid.apply(ops);
    drawSoon();
  },
  files(records) {
    results.add(records);
  },
  progress: showProgress,
  done(made) {
    outputs = made.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    showOutputs();
    // The converter's own report stays as it is; the page says what it lacked.
    finishRun("done", runOnNothing ? "No files were chosen: choose WAV files first, then Convert." : "");
  },
  failed: (message) => finishRun("failed", `The conversion stopped: ${message}`),
});

// The run's command line and program as the form sets them.
function argumentsOfForm() {
  const ticked = (id) => element(id).checked;
  return conversionOf({pattern: element("pattern").value, percent: element("percent").value,
                       repair: ticked("repair"), stored: ticked("stored"), instruments: ticked("instruments")});
}

element("run").addEventListener("submit", (event) => {
  event.preventDefault();
  element("convert").disabled = true;
  document.body.dataset.state = "running";
  outputs = [];
  const {args, pack} = argumentsOfForm();
  results.clear({instruments: element("instruments").checked});
  runFiles = new Map(picked.files.map(({file, path}) => [path, file]));
  showOutputs();
  element("save-status").textContent = "";
  showProgress({filesDone: 0, filesTotal: 0, bytesDone: 0, bytesTotal: 0});
  grid.reset();
  runOnNothing = picked.files.length === 0;
  runner.run(picked, args, pack);
});

// The results list's box leaves room in the window for the Listen panel
// above it (style.css).
new ResizeObserver(() => {
  element("results").style.setProperty("--listen-height", `${element("audition").offsetHeight}px`);
}).observe(element("audition"));

// On a narrow screen the console keeps its text legible and scrolls
// sideways, or shows all 80 columns in smaller text (style.css).
element("fit-report").addEventListener("click", (event) => {
  const fit = element("screen").classList.toggle("fit");
  event.currentTarget.setAttribute("aria-pressed", String(fit));
});

for (const id of ["pick-files", "pick-folder"]) {
  element(id).addEventListener("change", (event) => {
    choose(pickedFromInput(event.target.files));
  });
}

for (const button of document.querySelectorAll("button.choose")) {
  button.addEventListener("click", () => element(button.dataset.input).click());
}

const drop = element("drop");
drop.addEventListener("dragover", (event) => {
  event.preventDefault();
  drop.classList.add("over");
});
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", async (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  try {
    choose(await pickedFromDrop(event.dataTransfer));
  } catch (error) {
    picked = NOTHING_PICKED;
    const reason = error.message.replace(/\.$/, "");
    element("picked").textContent = `The dropped files could not be read (${reason}): drop or choose them again.`;
  }
});

element("save-all").addEventListener("click", async () => {
  const status = element("save-status");
  const saveAll = element("save-all");
  const saving = outputs;
  saveAll.disabled = true;
  try {
    if (canSaveIntoFolder()) {
      await saveIntoFolder(await window.showDirectoryPicker({mode: "readwrite"}), saving);
      status.textContent = `Saved ${saving.length} XI files into the folder.`;
    } else {
      status.textContent = "Making the ZIP archive…";
      download("krivelan-xi-files.zip", await zipArchive(saving));
      status.textContent = `Saved ${saving.length} XI files as krivelan-xi-files.zip.`;
    }
  } catch (error) {
    // A folder chooser closed without a choice is no failure.
    if (error.name !== "AbortError") status.textContent = `Not saved: ${error.message}`;
  } finally {
    saveAll.disabled = outputs.length === 0;
  }
});

function showModuleReport(text) {
  element("module-report").textContent = text;
  element("module-report").hidden = text === "";
}

// The bank runs in the converter's worker, so no conversion starts meanwhile.
element("save-module").addEventListener("click", async () => {
  const status = element("save-status");
  const controls = [element("save-module"), element("convert")];
  const saving = outputs;
  for (const control of controls) control.disabled = true;
  status.textContent = "Making the module…";
  showModuleReport("");
  try {
    status.textContent = await saveAsOneModule(runner, saving, showModuleReport);
  } catch (error) {
    // A folder chooser closed without a choice is no failure.
    status.textContent = error.name === "AbortError" ? "" : `No module saved: ${error.message}`;
  } finally {
    element("convert").disabled = false;
    element("save-module").disabled = outputs.length === 0;
  }
});

// Files a browser kept in an input over a reload (Firefox does) are the
// choice: the page shows and converts what the input holds, and a second
// pick of the same files, which fires no change, finds them chosen.
function takeKeptChoice() {
  const input = ["pick-files", "pick-folder"].map(element).find(({files}) => files.length > 0);
  if (input) choose(pickedFromInput(input.files));
}

runner.prepare();
showPicked();
takeKeptChoice();
