// The host of one run: what the converter's web layer calls
// (src/platform/web/host.h) answered from the picked files, with the XI files
// kept as Blobs and the console grid's operations passed on to the page.

// XI data go into Blobs at once, as the converter writes them: the browser
// keeps their bytes outside the worker's memory, and may keep them on disk.
// Every so many pieces are joined into one, so that a large file is made of
// a few hundred Blobs, not of thousands.
const PIECES_JOINED = 64;
// A file's first bytes, up to this many, are copied and kept in the worker
// until it is placed, so that a small XI file becomes one Blob, made once,
// instead of a Blob for each piece and one more joining them.
const COPIED_BYTES = 64 * 1024;
// Console operations and progress go to the page at most this often.
const POST_INTERVAL_MS = 30;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Paths and names cross from the converter as UTF-8 bytes; as keys they are
// kept as strings of those bytes.
function bytesKey(bytes) {
  let key = "";
  for (const byte of bytes) key += String.fromCharCode(byte);
  return key;
}

// The browser keeps a Blob's bytes in memory or on disk while it has room;
// without room the Blob is broken and every read of it fails. Reading the
// last byte waits until the Blob is built, so a file the browser could not
// keep fails like a full disk instead of failing later, when it is saved.
async function isKept(blob) {
  if (blob.size === 0) return true;
  try {
    await blob.slice(blob.size - 1).arrayBuffer();
    return true;
  } catch {
    return false;
  }
}

// picked: the run's folder as the page picked it, {files: [{file, path}],
//   folders: [name]}, one file to a name (site/picking.js decides which).
// reading: createFileReading over those files.
// run: {post(message) to the page, finished() when the converter's console
//   is finished, the last thing a run does, failed(error) when a read fails}.
// repairs: createInputRepairs over the files when the page asked for files
//   that need a change first to be changed (reading then reads its inputs),
//   or null.
export function createHost({files, folders}, reading, run, repairs = null) {
  const inputs = repairs?.inputs ?? files;  // what the converter reads: a picked file or its copy
  const paths = files.map((picked) => encoder.encode(picked.path));
  const indexByPath = new Map(paths.map((path, index) => [bytesKey(path), index]));
  const folderNames = new Set(folders.map((name) => bytesKey(encoder.encode(name))));
  // output number -> {joined, pieces}: Blobs of the data so far, and while
  // it is short {copies, copied}: the bytes themselves, copied
  const making = new Map();
  const held = new Map();    // name key -> {name, blob}
  let nextOutput = 0;

  let ops = [];
  let finishedFiles = [];  // the records of files finished since the last post
  let lastPost = 0;
  const progress = {filesTotal: 0, bytesTotal: 0, filesDone: 0, bytesDone: 0, current: -1, currentEnd: 0};

  function post(force) {
    const now = Date.now();
    if (!force && now - lastPost < POST_INTERVAL_MS) return;
    lastPost = now;
    if (ops.length > 0) run.post({type: "console", ops});
    if (finishedFiles.length > 0) run.post({type: "files", records: finishedFiles});
    ops = [];
    finishedFiles = [];
    run.post({type: "progress", filesDone: progress.filesDone, filesTotal: progress.filesTotal,
              bytesDone: progress.bytesDone + progress.currentEnd, bytesTotal: progress.bytesTotal});
  }

  // A file counts as done once the converter reads the next one.
  function noteRead(index, end) {
    if (index !== progress.current) {
      if (progress.current >= 0) {
        progress.filesDone += 1;
        progress.bytesDone += files[progress.current].file.size;
      }
      progress.current = index;
      progress.currentEnd = 0;
    }
    progress.currentEnd = Math.min(Math.max(progress.currentEnd, end), files[index].file.size);
  }

  function finishProgress() {
    Object.assign(progress, {filesDone: progress.filesTotal, bytesDone: progress.bytesTotal, current: -1, currentEnd: 0});
  }

  return {
    fileCount: () => files.length,
    filePath(index, view) {
      const path = paths[index];
      if (path.length > view.length) return -1;
      view.set(path);
      return path.length;
    },
    fileSize: (index) => inputs[index].file.size,
    findFile: (path) => indexByPath.get(bytesKey(path)) ?? -1,
    isFolder: (name) => folderNames.has(bytesKey(name)),
    preparesInputs: () => repairs !== null,
    // What was read ahead of a file that a copy now stands for is of the
    // picked file, not of the copy.
    // A failure ends the run, as a failed read does.
    async prepareInput(index) {
      try {
        if (await repairs.prepare(index)) reading.close(index);
      } catch (error) {
        run.failed(error);
        return new Promise(() => {});
      }
    },
    matchesListed(count, bytes) {
      progress.filesTotal = count;
      progress.bytesTotal = bytes;
    },
    openInput: (index) => reading.open(index),
    closeInput: (index) => reading.close(index),
    // A read answered without waiting, or -1 when it has to wait (read).
    readAtOnce(index, offset, view) {
      const filled = offset >= inputs[index].file.size ? 0 : reading.readAtOnce(index, offset, view);
      if (filled >= 0) {
        noteRead(index, offset + filled);
        post(false);
      }
      return filled;
    },
    // A read that fails ends the run; the converter is left waiting for it.
    async read(index, offset, view) {
      let filled;
      try {
        filled = await reading.read(index, offset, view);
      } catch (error) {
        run.failed(error);
        return new Promise(() => {});
      }
      noteRead(index, offset + filled);
      post(false);
      return filled;
    },
    beginOutput() {
      making.set(nextOutput, {joined: [], pieces: [], copies: [], copied: 0});
      return nextOutput++;
    },
    // bytes is a view of the converter's memory: a copy or a Blob takes them.
    writeOutput(output, bytes) {
      const made = making.get(output);
      if (made.copies && made.copied + bytes.length <= COPIED_BYTES) {
        made.copies.push(bytes.slice());
        made.copied += bytes.length;
        return true;
      }
      if (made.copies) made.pieces.push(new Blob(made.copies));
      made.copies = null;
      made.pieces.push(new Blob([bytes]));
      if (made.pieces.length === PIECES_JOINED) {
        made.joined.push(new Blob(made.pieces));
        made.pieces = [];
      }
      return true;
    },
    async placeOutput(output, name) {
      const made = making.get(output);
      making.delete(output);
      const blob = new Blob([...made.joined, ...made.pieces, ...(made.copies ?? [])]);
      if (!await isKept(blob)) return false;
      held.set(bytesKey(name), {name: decoder.decode(name), blob});
      return true;
    },
    dropOutput: (output) => making.delete(output),
    removeOutput: (name) => held.delete(bytesKey(name)),
    // A finished file's record, its texts as UTF-8 bytes; it follows the
    // console operations of its report line. A file read from its repaired
    // copy says what was changed and brings the copy (repaired).
    fileFinished(record) {
      const repair = repairs?.take(indexByPath.get(bytesKey(record.wavName)));
      finishedFiles.push({...record, wavName: decoder.decode(record.wavName), xiName: decoder.decode(record.xiName),
                          outcome: decoder.decode(record.outcome), message: decoder.decode(record.message),
                          ...(repair && {change: repair.change, repaired: repair.blob})});
    },
    // The operations of the console's renderer, under the names they have
    // from the C++ record (include/renderer.h) to the page's grid.
    console: {
      begin: (columns, rows) => ops.push(["begin", columns, rows]),
      clear: () => ops.push(["clear"]),
      setColour: (colour) => ops.push(["setColour", colour]),
      moveTo: (column, row) => ops.push(["moveTo", column, row]),
      putCharacters: (characters) => ops.push(["putCharacters", String.fromCodePoint(...characters)]),
      endRow: () => ops.push(["endRow"]),
      flush: () => post(false),
      finish() {
        finishProgress();
        post(true);
        run.finished();
      },
    },
    outputs: () => [...held.values()],
  };
}
