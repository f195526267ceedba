// The web edition's page: choosing files, running the converter in its
// worker, showing the report grid and the progress, and saving the results.
import {createGrid} from "./grid.js";
import {pickedFromDrop, pickedFromInput} from "./picking.js";
import {saveAsOneModule} from "./one_module.js";
import {createRunner} from "./runner.js";
import {canSaveIntoFolder, download, saveIntoFolder, zipArchive} from "./saving.js";

const element = (id) => document.getElementById(id);

const NOTHING_PICKED = {files: [], folders: []};

const grid = createGrid(element("screen"));
let picked = NOTHING_PICKED;
let outputs = [];
let drawing = false;

function drawSoon() {
  if (drawing) return;
  drawing = true;
  requestAnimationFrame(() => {
    drawing = false;
    grid.render();
  });
}

function megabytes(bytes) {
  return (bytes / 1e6).toFixed(1);
}

function showPicked() {
  const count = picked.files.length;
  element("picked").textContent =
      count === 0 ? "No files chosen yet." : `${count} file${count === 1 ? "" : "s"} chosen.`;
}

function showProgress({filesDone, filesTotal, bytesDone, bytesTotal}) {
  const progress = element("progress");
  progress.max = Math.max(bytesTotal, 1);
  progress.value = Math.min(bytesDone, progress.max);
  element("progress-text").textContent =
      `${filesDone} of ${filesTotal} files, ${megabytes(bytesDone)} of ${megabytes(bytesTotal)} MB`;
}

function sizeText(bytes) {
  return bytes < 1024 ? `${bytes} bytes` : `${Math.round(bytes / 1024)} KB`;
}

function showOutputs() {
  const list = element("outputs");
  list.replaceChildren(...outputs.map(({name, blob}) => {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = `Save ${name}`;
    button.addEventListener("click", () => download(name, blob));
    item.append(button, ` ${sizeText(blob.size)}`);
    return item;
  }));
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
}

const runner = createRunner(() => new Worker("worker/worker.js", {type: "module"}), {
  console(ops) {
    grid.apply(ops);
    drawSoon();
  },
  progress: showProgress,
  done(made) {
    outputs = made.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    showOutputs();
    finishRun("done");
  },
  failed: (message) => finishRun("failed", `The conversion stopped: ${message}`),
});

// The converter's own command line: the pattern, and the percentage unless
// the field is left empty.
function argumentsOfForm() {
  const pattern = element("pattern").value;
  const percent = element("percent").value.trim();
  return percent === "" ? [pattern] : [pattern, percent];
}

element("run").addEventListener("submit", (event) => {
  event.preventDefault();
  element("convert").disabled = true;
  document.body.dataset.state = "running";
  outputs = [];
  showOutputs();
  element("save-status").textContent = "";
  showProgress({filesDone: 0, filesTotal: 0, bytesDone: 0, bytesTotal: 0});
  grid.reset();
  runner.run(picked, argumentsOfForm());
});

for (const id of ["pick-files", "pick-folder"]) {
  element(id).addEventListener("change", (event) => {
    picked = pickedFromInput(event.target.files);
    showPicked();
  });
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
    picked = await pickedFromDrop(event.dataTransfer);
    showPicked();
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

runner.prepare();
showPicked();
