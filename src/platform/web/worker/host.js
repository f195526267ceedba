// The host of one run: what the program's web layer calls
// (src/platform/web/host.h) answered from the picked files, with the XI files
// and the changed copies that files were converted from kept as Blobs, and
// the console grid's operations passed on to the page.
import {decodeFileRecord} from "./file_record.js";
import {isKept} from "./edition.js";

// A file up to this long is copied into the worker as it is written and
// counts as kept once its copy is made: making a Blob and reading it back
// cost a round trip to the browser each, more than converting a small file.
const COPIED_BYTES = 64 * 1024;
// The small files' copies are moved into one Blob for every so many bytes
// of them, so that the worker holds only the last batch.
const BATCH_BYTES = 1024 * 1024;
// A changed copy comes in pieces of the converter's block buffer (40,000
// bytes); they are gathered into one Blob for every so many bytes of them.
const COPY_BATCH_BYTES = 4 * 1024 * 1024;
// Every so many Blobs of a file's pieces are joined into one, so that a large
// file is made of a few hundred Blobs, not of thousands.
const PIECES_JOINED = 64;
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

function joinedCopies(copies, length) {
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const copy of copies) {
    bytes.set(copy, at);
    at += copy.length;
  }
  return bytes;
}

// The bytes of one file as they come, piece by piece, from the converter's
// memory: copied, and moved into a Blob of their own once batchBytes of
// them are gathered (a piece longer than that goes into one at once), so
// that the worker holds at most one batch. The browser keeps a Blob's bytes
// outside the worker's memory, and may keep them on disk. Making a Blob
// without room throws, and so does a copy. The small files' batches are
// gathered here too, from copies of their own (keep).
function createPieces(batchBytes) {
  const joined = [];
  let blobs = [];
  let copies = [];
  let copied = 0;

  function keepBlob(blob) {
    blobs.push(blob);
    if (blobs.length === PIECES_JOINED) {
      joined.push(new Blob(blobs));
      blobs = [];
    }
  }

  function move() {
    if (copies.length > 0) keepBlob(new Blob(copies));
    copies = [];
    copied = 0;
  }

  // bytes, which no one else changes, go in without a copy of their own.
  function keep(bytes) {
    if (copied + bytes.length > batchBytes) move();
    if (bytes.length > batchBytes) {
      keepBlob(new Blob([bytes]));
    } else {
      copies.push(bytes);
      copied += bytes.length;
    }
  }

  return {
    add: (bytes) => keep(bytes.slice()),
    keep,
    // The file's bytes in one array while all of them are copies; null once
    // some went into a Blob.
    whole: () => (joined.length === 0 && blobs.length === 0 ? joinedCopies(copies, copied) : null),
    blob(options) {
      move();
      return new Blob([...joined, ...blobs], options);
    },
  };
}

// The small files' copies, gathered into batches. A batch the browser keeps
// as a Blob lets go of its copies, and its files are held as parts of that
// Blob; the files of one it cannot keep stay held by their copies, so a file
// once counted as kept is never lost.
function createBatches() {
  const fresh = () => ({files: [], pieces: createPieces(Infinity), size: 0});
  let batch = fresh();
  const storing = [];

  function store() {
    const full = batch;
    batch = fresh();
    if (full.size === 0) return;
    let blob;
    try {
      blob = full.pieces.blob();
    } catch {
      return;
    }
    storing.push(isKept(blob).then((kept) => {
      if (!kept) return;
      for (const file of full.files) Object.assign(file, {batch: blob, bytes: null});
    }));
  }

  return {
    // A held file of the copy: {name, bytes, start, end, batch: null}.
    add(name, bytes) {
      const file = {name, bytes, start: batch.size, end: batch.size + bytes.length, batch: null};
      batch.files.push(file);
      batch.pieces.keep(bytes);
      batch.size += bytes.length;
      if (batch.size >= BATCH_BYTES) store();
      return file;
    },
    // Once every batch is stored or known not to be kept.
    async settled() {
      store();
      await Promise.all(storing);
    },
  };
}

// How the page is given a held file: its Blob, a part of a batch's Blob, or
// its copy (src/page/xi_outputs.js makes each a Blob when it is used).
function outputOf({name, blob, batch, start, end, bytes}) {
  if (blob) return {name, blob};
  return batch ? {name, batch, start, end} : {name, bytes};
}

// The XI files of a run: made in pieces, then held under their names until
// the run is done.
function createOutputs() {
  const making = new Map();  // output number -> its pieces so far (createPieces)
  const held = new Map();    // name key -> {name, blob} or a small file's (batches.add)
  const batches = createBatches();
  let nextOutput = 0;

  return {
    beginOutput() {
      making.set(nextOutput, createPieces(COPIED_BYTES));
      return nextOutput++;
    },
    // bytes is a view of the converter's memory: a copy or a Blob takes
    // them. A copy or a Blob the browser has no room for fails the write.
    writeOutput(output, bytes) {
      try {
        making.get(output).add(bytes);
        return true;
      } catch {
        return false;
      }
    },
    // A small file is held as soon as its copy is whole: 1, or 0 when the
    // worker has no room for it; -1 when the browser has to be asked
    // (placeOutput).
    placeAtOnce(output, name) {
      let bytes;
      try {
        bytes = making.get(output).whole();
      } catch {
        making.delete(output);
        return 0;
      }
      if (!bytes) return -1;
      making.delete(output);
      held.set(bytesKey(name), batches.add(decoder.decode(name), bytes));
      return 1;
    },
    async placeOutput(output, name) {
      const made = making.get(output);
      making.delete(output);
      let blob;
      try {
        blob = made.blob();
      } catch {
        return false;
      }
      if (!await isKept(blob)) return false;
      held.set(bytesKey(name), {name: decoder.decode(name), blob});
      return true;
    },
    dropOutput: (output) => making.delete(output),
    removeOutput: (name) => held.delete(bytesKey(name)),
    // The files held once the run is done, as the page is given them.
    async outputs() {
      await batches.settled();
      return [...held.values()].map(outputOf);
    },
  };
}

// The finished files' records, each with the changed copy it was converted
// from, gathered until they are posted.
function createRecords() {
  let copy = null;  // the pieces of the changed copy whose file's record comes next
  let finished = [];

  return {
    // A piece of the changed copy of the file whose record comes next: a
    // view of the converter's memory, copied. A copy the browser has no
    // room for is not kept; its file is still reported.
    copyPiece(bytes) {
      if (copy === false) return;
      try {
        copy ??= createPieces(COPY_BATCH_BYTES);
        copy.add(bytes);
      } catch {
        copy = false;
      }
    },
    // A finished file's record (decodeFileRecord), at in the converter's
    // memory heap; it follows the console operations of its report line. A
    // file converted from a changed copy brings the copy as a WAV file
    // (copy: a Blob, or null when it could not be kept).
    fileFinished(heap, at) {
      const record = decodeFileRecord(heap, at);
      let blob = null;
      try {
        if (record.changed && copy) blob = copy.blob({type: "audio/wav"});
      } catch {
        // Not kept: the entry goes without its copy.
      }
      copy = null;
      finished.push({...record, copy: blob});
    },
    // The records finished since the last take.
    take() {
      const taken = finished;
      finished = [];
      return taken;
    },
  };
}

// The operations of the console's renderer, under the names they have from
// the C++ record (include/renderer.h), gathered for the page's grid until
// they are posted; flush(force) posts them, finish() ends the run.
function createConsole(flush, finish) {
  let ops = [];
  return {
    operations: {
      begin: (columns, rows) => ops.push(["begin", columns, rows]),
      clear: () => ops.push(["clear"]),
      setColour: (colour) => ops.push(["setColour", colour]),
      moveTo: (column, row) => ops.push(["moveTo", column, row]),
      putCharacters: (characters) => ops.push(["putCharacters", String.fromCodePoint(...characters)]),
      endRow: () => ops.push(["endRow"]),
      flush: () => flush(false),
      finish,
    },
    // The operations since the last take.
    take() {
      const taken = ops;
      ops = [];
      return taken;
    },
  };
}

// picked: the run's folder as the page picked it, {files: [{file, path}],
//   folders: [name]}, one file to a name (src/page/picking.js decides which).
// reading: createFileReading over those files.
// run: {post(message) to the page, finished() when the converter's console
//   is finished, the last thing a run does, failed(error) when a read fails}.
// The host answers the calls of the program's web layer: the inputs and
// the run's progress here, the outputs, records and console in their own
// parts.
export function createHost({files, folders}, reading, run) {
  const paths = files.map((picked) => encoder.encode(picked.path));
  const indexByPath = new Map(paths.map((path, index) => [bytesKey(path), index]));
  const folderNames = new Set(folders.map((name) => bytesKey(encoder.encode(name))));
  const outputs = createOutputs();
  const records = createRecords();
  const grid = createConsole(post, () => {
    finishProgress();
    post(true);
    run.finished();
  });

  let lastPost = 0;
  const progress = {filesTotal: 0, bytesTotal: 0, filesDone: 0, bytesDone: 0, current: -1, currentEnd: 0};

  function post(force) {
    const now = Date.now();
    if (!force && now - lastPost < POST_INTERVAL_MS) return;
    lastPost = now;
    const ops = grid.take();
    const finishedFiles = records.take();
    if (ops.length > 0) run.post({type: "console", ops});
    if (finishedFiles.length > 0) run.post({type: "files", records: finishedFiles});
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
    fileSize: (index) => files[index].file.size,
    findFile: (path) => indexByPath.get(bytesKey(path)) ?? -1,
    isFolder: (name) => folderNames.has(bytesKey(name)),
    matchesListed(count, bytes) {
      progress.filesTotal = count;
      progress.bytesTotal = bytes;
    },
    openInput: (index) => reading.open(index),
    closeInput: (index) => reading.close(index),
    // A read answered without waiting, or -1 when it has to wait (read).
    readAtOnce(index, offset, view) {
      const filled = offset >= files[index].file.size ? 0 : reading.readAtOnce(index, offset, view);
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
    ...outputs,
    copyPiece: records.copyPiece,
    fileFinished: records.fileFinished,
    console: grid.operations,
  };
}
