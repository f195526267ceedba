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

// The archive stores the XI files as they are, with fflate's headers and
// checksums around them. Each file is read once, piece by piece, for its
// checksum; fflate hands each piece back as the file's data, and the
// archive takes the file's own Blob in their place. So the archive's Blob
// is made of the XI files' Blobs and small headers: nothing is copied or
// held beyond what the page holds already, and the browser streams the
// download from wherever it keeps those Blobs, in memory or on disk.
export async function zipArchive(outputs) {
  const parts = [];
  let pushed = null;  // the piece of the current file being pushed
  let file = null;    // the current file's Blob, until it takes its place
  const zip = new Zip((error, chunk) => {
    if (error) throw error;
    if (chunk !== pushed) {
      parts.push(chunk);
    } else if (file) {
      parts.push(file);
      file = null;
    }
  });
  for (const {name, blob} of outputs) {
    const entry = new ZipPassThrough(name);
    zip.add(entry);
    file = blob;
    const reader = blob.stream().getReader();
    for (let next = await reader.read(); !next.done; next = await reader.read()) {
      pushed = next.value;
      entry.push(pushed);
    }
    pushed = new Uint8Array(0);
    entry.push(pushed, true);
  }
  zip.end();
  return new Blob(parts, {type: "application/zip"});
}
