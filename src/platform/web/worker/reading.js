// Reading the picked files for the converter, through a worker of the
// conversion's own that only reads (reader.js), so that the next piece of a
// file arrives while the converter works on the last. A large read is
// followed at once by a request for the piece after it, or before it when
// the reads walk the file backwards: the converter mostly reads on where it
// left off. The walk's pieces stay where they fall: a read that begins in
// one (a changed copy's reads of its file, which fall between) takes what
// that piece holds, and the converter asks for the rest in a read of its
// own. The piece read last is kept until the walk moves on; a piece that is
// not asked for after all is let go when it arrives. A small file is read
// whole in one request, with the next few small files, when it is opened,
// and every read of it is then answered at once, without waiting.

// Reads at least this long are taken as a walk through the file, and this
// many pieces of it are kept on their way ahead of the converter.
const PREFETCH_MIN_BYTES = 1024 * 1024;
const PIECES_AHEAD = 2;
// Files up to this long are read whole, the one open and at most this many
// after it, together no longer than this.
const WHOLE_FILE_MAX_BYTES = 1024 * 1024;
const SMALL_FILES_AHEAD = 16;
const SMALL_BYTES_AHEAD = 4 * 1024 * 1024;

// What the reader does for one request: fills view with the file's bytes
// from offset on and gives how many arrived. A file that changed or went away
// since it was picked stops the filling where it fails, as a failing disk
// would, and the converter says it cannot read the file. The small pieces a
// file's stream comes in are freed in the reader, where nothing keeps the
// collector from running.
export async function fillFromFile(file, offset, view) {
  let filled = 0;
  try {
    // A slice costs the browser as much as the read of a small file: a
    // file read whole is read as it is.
    const whole = offset === 0 && view.length >= file.size;
    const stream = (whole ? file : file.slice(offset, offset + view.length)).stream().getReader();
    for (;;) {
      const {done, value} = await stream.read();
      if (done) break;
      const piece = value.subarray(0, view.length - filled);
      view.set(piece, filled);
      filled += piece.length;
    }
  } catch {
    // What arrived before the failure stands.
  }
  return filled;
}

// The reader worker as the conversion's worker sees it, for all of its runs.
// Each request brings a buffer to fill and takes it back filled, so no piece
// of a file is ever copied twice:
//   to the reader:   {id, file, offset, length, buffer}
//   from it:         {id, buffer, filled}   (the buffer transferred back)
// A reader that fails to start or dies fails every read waiting for it and
// every later one.
export function connectReader(worker) {
  const waiting = new Map();  // id -> {resolve, reject}
  let nextId = 0;
  let failure = null;

  function fail(error) {
    failure ??= error;
    for (const {reject} of waiting.values()) reject(failure);
    waiting.clear();
  }

  worker.addEventListener("message", ({data}) => {
    const request = waiting.get(data.id);
    waiting.delete(data.id);
    request?.resolve(data);
  });
  worker.addEventListener("error", (event) => {
    event.preventDefault?.();
    fail(new Error(`the file reader stopped${event.message ? `: ${event.message}` : " (reader.js did not load)"}`));
  });
  worker.addEventListener("messageerror", () => fail(new Error("the file reader's answer could not be taken")));

  // A promise of {buffer, filled}.
  function read(file, offset, length, buffer) {
    if (failure) return Promise.reject(failure);
    const id = nextId++;
    return new Promise((resolve, reject) => {
      waiting.set(id, {resolve, reject});
      worker.postMessage({id, file, offset, length, buffer}, [buffer]);
    });
  }

  return {read};
}

// The reading of one run's files ([{file}]) through a reader (connectReader).
// A read fails only when the reader does.
export function createFileReading(files, reader) {
  const spare = [];           // buffers back from the reader, to fill again
  const pieces = new Set();   // the walk's {index, offset, length, arrival, answer, unwanted} on their way or arrived
  let last = null;            // the last large read: {index, offset}
  const wholes = new Map();   // index -> {arrival, bytes once arrived}: small files read whole

  function bufferOf(length) {
    const index = spare.findIndex((buffer) => buffer.byteLength >= length);
    return index >= 0 ? spare.splice(index, 1)[0] : new ArrayBuffer(length);
  }

  function request(index, offset, length) {
    const piece = {index, offset, length, answer: null, unwanted: false};
    piece.arrival = reader.read(files[index].file, offset, length, bufferOf(length));
    // A failure reaches whoever waits for the piece; one let go waits for nothing.
    piece.arrival.then((answer) => {
      piece.answer = answer;
      if (piece.unwanted) spare.push(answer.buffer);
    }, () => {});
    return piece;
  }

  function claim(index, offset, length) {
    for (const piece of pieces) {
      if (piece.index === index && piece.offset === offset && piece.length === length) return piece;
    }
    const piece = request(index, offset, length);
    pieces.add(piece);
    return piece;
  }

  // The walk's piece that holds the byte at offset, or null.
  function holding(index, offset) {
    for (const piece of pieces) {
      if (piece.index === index && offset >= piece.offset && offset < piece.offset + piece.length) return piece;
    }
    return null;
  }

  // The walk from this piece on: the pieces after it, or before it when the
  // reads walk backwards, are on their way; the others are let go first, so
  // that the new ones take their buffers.
  function walkOn(piece, backwards) {
    const {index, offset, length} = piece;
    const size = files[index].file.size;
    const starts = [];
    for (let step = 1; step <= PIECES_AHEAD; ++step) {
      const start = backwards ? offset - step * length : offset + step * length;
      if (start < 0 || start >= size) break;
      starts.push(start);
    }
    for (const other of pieces) {
      if (other === piece || (other.index === index && other.length === length && starts.includes(other.offset))) {
        continue;
      }
      pieces.delete(other);
      other.unwanted = true;
      if (other.answer) spare.push(other.answer.buffer);
    }
    for (const start of starts) claim(index, start, length);
  }

  // A small file's bytes are asked for as it is opened, and those of the
  // small files picked after it, the order the converter mostly takes them
  // in (by name), so that they arrive while it works. A failure reaches
  // the first read of the file.
  function open(index) {
    for (const held of wholes.keys()) {
      if (held < index || held > index + SMALL_FILES_AHEAD) wholes.delete(held);
    }
    let bytes = 0;
    for (let next = index; next < files.length && next <= index + SMALL_FILES_AHEAD; ++next) {
      const {size} = files[next].file;
      bytes += size;
      if (size > WHOLE_FILE_MAX_BYTES || (next > index && bytes > SMALL_BYTES_AHEAD)) break;
      if (!wholes.has(next)) requestWhole(next);
    }
  }

  // Exactly as long as the file, and let go with it, so that no small file
  // takes a large spare buffer with it.
  function requestWhole(index) {
    const {file} = files[index];
    const held = {arrival: reader.read(file, 0, file.size, new ArrayBuffer(file.size)), bytes: null};
    held.arrival.then(({buffer, filled}) => {
      held.bytes = new Uint8Array(buffer, 0, filled);
    }, () => {});
    wholes.set(index, held);
  }

  function close(index) {
    wholes.delete(index);
  }

  function copyWhole(held, offset, view) {
    const piece = held.bytes.subarray(Math.min(offset, held.bytes.length), offset + view.length);
    view.set(piece);
    return piece.length;
  }

  // Fills view from an opened small file that has arrived, at once, and
  // gives how many bytes it filled; -1 when the read has to wait.
  function readAtOnce(index, offset, view) {
    const held = wholes.get(index);
    return held?.bytes ? copyWhole(held, offset, view) : -1;
  }

  // Fills view from the file at offset and gives how many bytes arrived:
  // fewer, when the walk's piece it begins in ends first. A small read (a
  // frame, a header) outside the walk's pieces is taken on its own, without
  // changing which pieces are on their way.
  async function read(index, offset, view) {
    if (offset >= files[index].file.size) return 0;
    if (!wholes.has(index)) open(index);
    const held = wholes.get(index);
    if (held) {
      await held.arrival;
      return copyWhole(held, offset, view);
    }
    let piece = holding(index, offset);
    if (view.length >= PREFETCH_MIN_BYTES) {
      piece ??= claim(index, offset, view.length);
      const backwards = last !== null && last.index === index && offset + view.length === last.offset;
      last = {index, offset};
      walkOn(piece, backwards);
    }
    if (!piece) {
      const {buffer, filled} = await request(index, offset, view.length).arrival;
      view.set(new Uint8Array(buffer, 0, filled));
      spare.push(buffer);
      return filled;
    }
    const {buffer, filled} = await piece.arrival;
    const from = offset - piece.offset;
    const part = new Uint8Array(buffer, from, Math.max(0, Math.min(filled - from, view.length)));
    view.set(part);
    return part.length;
  }

  return {open, close, readAtOnce, read};
}
