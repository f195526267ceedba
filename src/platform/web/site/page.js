// The web edition's page: choosing files, running the converter in its
// worker, showing the report grid and the progress, and saving the results.
import {createGrid} from "./grid.js";
import {pickedFromDrop, pickedFromInput} from "./picking.js";
import {canSaveIntoFolder, download, saveIntoFolder, zipArchive} from "./saving.js";

const element = (id) => document.getElementById(id);

const grid = createGrid(element("screen"));
const worker = new Worker("worker/worker.js", {type: "module"});
let picked = {files: [], folders: []};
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
  element("save-status").textContent = outputs.length === 0 ? "No XI files were made." : "";
}

function finishRun(message) {
  element("convert").disabled = false;
  grid.render();
  if (message) element("progress-text").textContent = message;
}

worker.onmessage = ({data}) => {
  if (data.type === "console") {
    grid.apply(data.ops);
    drawSoon();
  } else if (data.type === "progress") {
    showProgress(data);
  } else if (data.type === "done") {
    outputs = data.outputs.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    showOutputs();
    finishRun();
    document.body.dataset.state = "done";
  } else if (data.type === "failed") {
    finishRun(`The conversion stopped: ${data.message}`);
    document.body.dataset.state = "failed";
  }
};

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
  worker.postMessage({type: "run", files: picked.files, folders: picked.folders, args: argumentsOfForm()});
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
  picked = await pickedFromDrop(event.dataTransfer);
  showPicked();
});

element("save-all").addEventListener("click", async () => {
  const status = element("save-status");
  try {
    if (canSaveIntoFolder()) {
      await saveIntoFolder(outputs);
      status.textContent = `Saved ${outputs.length} XI files into the folder.`;
    } else {
      status.textContent = "Making the ZIP archive…";
      download("krivelan-xi-files.zip", await zipArchive(outputs));
      status.textContent = `Saved ${outputs.length} XI files as krivelan-xi-files.zip.`;
    }
  } catch (error) {
    if (error.name !== "AbortError") status.textContent = `Not saved: ${error.message}`;
  }
});

showPicked();
