// Saving the XI files of a run: each one on its own as a download, or all at
// once, into a folder the user chooses where the browser can write one (the
// File System Access API), otherwise as one ZIP archive.
import {Zip, ZipPassThrough} from "./fflate.js";

export function canSaveIntoFolder() {
  return typeof window.showDirectoryPicker === "function";
}

export function download(name, blob) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

async function existingFile(folder, name) {
  try {
    return await folder.getFileHandle(name);
  } catch (error) {
    if (error.name === "NotFoundError") return null;
    throw error;
  }
}

// Each file is written whole or not at all, as the converter writes its
// files: the browser writes into a copy that takes the file's place when it
// is closed, and a write that fails aborts that copy, so an earlier file of
// the name stays as it was, and a file the save made is taken away again.
// The first failure ends the save.
export async function saveIntoFolder(folder, outputs) {
  for (const {name, blob} of outputs) {
    const existing = await existingFile(folder, name);
    const handle = existing ?? await folder.getFileHandle(name, {create: true});
    const writable = await handle.createWritable();
    try {
      await writable.write(blob);
      await writable.close();
    } catch (error) {
      await writable.abort();
      if (!existing) await folder.removeEntry(name);
      throw error;
    }
  }
}

// The archive is made piece by piece, so that no XI file needs to be in
// memory whole; the data are stored as they are.
export async function zipArchive(outputs) {
  const parts = [];
  let finished;
  const done = new Promise((resolve, reject) => {
    finished = {resolve, reject};
  });
  const zip = new Zip((error, chunk, final) => {
    if (error) {
      finished.reject(error);
      return;
    }
    parts.push(chunk);
    if (final) finished.resolve(new Blob(parts, {type: "application/zip"}));
  });
  for (const {name, blob} of outputs) {
    const entry = new ZipPassThrough(name);
    zip.add(entry);
    const reader = blob.stream().getReader();
    for (;;) {
      const {done: end, value} = await reader.read();
      if (end) break;
      entry.push(value);
    }
    entry.push(new Uint8Array(0), true);
  }
  zip.end();
  return done;
}
