// What the user picked, as the converter's current directory: the files of
// one folder (not those of its subfolders, whose names are kept so that no
// XI file takes one), or files chosen one by one.
//   {files: [{file, path}], folders: [name]}

// A folder holds one file of a name: of a name met twice (a file dropped
// beside a dropped folder that holds one of that name) the first is kept.
// This is the only place that chooses; the worker takes the folder as it is.
function fromList(files, folders) {
  const byName = new Map();
  for (const {file, path} of files) {
    if (!byName.has(path)) byName.set(path, {file, path});
  }
  return {files: [...byName.values()], folders: [...new Set(folders)]};
}

// From the file chooser: a folder's files carry their path below the chosen
// folder's parent ("Samples/PIANO.WAV", "Samples/old/KICK.WAV").
export function pickedFromInput(fileList) {
  const files = [];
  const folders = [];
  for (const file of fileList) {
    const parts = (file.webkitRelativePath || file.name).split("/");
    const below = parts.length > 1 ? parts.slice(1) : parts;
    if (below.length === 1) {
      files.push({file, path: below[0]});
    } else {
      folders.push(below[0]);
    }
  }
  return fromList(files, folders);
}

function readAllEntries(directory) {
  const reader = directory.createReader();
  const entries = [];
  return new Promise((resolve, reject) => {
    const next = () => reader.readEntries((batch) => {
      if (batch.length === 0) {
        resolve(entries);
        return;
      }
      entries.push(...batch);
      next();
    }, reject);
    next();
  });
}

const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));

// From a drop: files dropped one by one, and the files of each dropped folder.
export async function pickedFromDrop(dataTransfer) {
  const files = [];
  const folders = [];
  const entries = [...dataTransfer.items].map((item) => item.webkitGetAsEntry?.()).filter(Boolean);
  for (const entry of entries) {
    const inside = entry.isDirectory ? await readAllEntries(entry) : [entry];
    for (const child of inside) {
      if (child.isDirectory) {
        folders.push(child.name);
      } else {
        files.push({file: await fileOf(child), path: child.name});
      }
    }
  }
  return fromList(files, folders);
}
