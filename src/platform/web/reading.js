// Reading the picked files for the converter, through a worker that only
// reads (reader.js). A large read is followed at once by a request for the
// piece after it, or before it when the reads walk the file backwards, so
// that the piece is on its way while the converter works: the converter
// mostly reads on where it left off. A piece that is not asked for after all
// is let go when it arrives.
"use strict";

// Reads at least this long are taken as a walk through the file, and this
// many pieces of it are kept on their way ahead of the converter.
const PREFETCH_MIN_BYTES = 1024 * 1024;
const PIECES_AHEAD = 2;

// Started with the worker, so that no run fetches anything.
const reader = new Worker("reader.js");
let nextRequest = 0;

// The reading of one run's files.
function createFileReading(files) {
    const spare = [];      // buffers back from the reader, to fill again
    const pending = new Map();  // id -> {index, offset, length, settle, result}
    let last = null;       // the last large read: {index, offset}

    // Pieces still on their way from an earlier run find no request here.
    reader.onmessage = ({data}) => {
        const request = pending.get(data.id);
        if (!request) return;
        if (request.unwanted) {
            spare.push(data.buffer);
            pending.delete(data.id);
            return;
        }
        request.result = data;
        request.settle?.(data);
    };

    function bufferOf(length) {
        const index = spare.findIndex((buffer) => buffer.byteLength >= length);
        return index >= 0 ? spare.splice(index, 1)[0] : new ArrayBuffer(length);
    }

    function request(index, offset, length) {
        const id = nextRequest++;
        const buffer = bufferOf(length);
        pending.set(id, {index, offset, length});
        reader.postMessage({id, file: files[index].file, offset, length, buffer}, [buffer]);
        return id;
    }

    function arrived(id) {
        const asked = pending.get(id);
        return asked.result ? Promise.resolve(asked.result) : new Promise((settle) => { asked.settle = settle; });
    }

    function find(index, offset, length) {
        for (const [id, ahead] of pending) {
            if (!ahead.unwanted && ahead.index === index && ahead.offset === offset && ahead.length === length) return id;
        }
        return -1;
    }

    // Pieces asked for ahead that are not among those wanted now are let go.
    function keepOnly(wanted) {
        for (const [id, ahead] of pending) {
            if (wanted.includes(id)) continue;
            if (ahead.result) {
                spare.push(ahead.result.buffer);
                pending.delete(id);
            } else {
                ahead.unwanted = true;
            }
        }
    }

    function claim(index, offset, length) {
        const found = find(index, offset, length);
        return found >= 0 ? found : request(index, offset, length);
    }

    // The pieces after this one, or before it when the reads walk backwards.
    function piecesAhead(index, offset, length, backwards) {
        const size = files[index].file.size;
        const ahead = [];
        for (let step = 1; step <= PIECES_AHEAD; ++step) {
            const start = backwards ? offset - step * length : offset + step * length;
            if (start < 0 || start >= size) break;
            ahead.push(claim(index, start, length));
        }
        return ahead;
    }

    // A small read (a frame, a header) is taken on its own, without changing
    // which pieces are on their way.
    async function read(index, offset, view) {
        const size = files[index].file.size;
        if (offset >= size) return 0;
        const id = claim(index, offset, view.length);
        if (view.length >= PREFETCH_MIN_BYTES) {
            const backwards = last !== null && last.index === index && offset + view.length === last.offset;
            last = {index, offset};
            keepOnly([id, ...piecesAhead(index, offset, view.length, backwards)]);
        }
        const result = await arrived(id);
        pending.delete(id);
        view.set(new Uint8Array(result.buffer, 0, result.filled));
        spare.push(result.buffer);
        return result.filled;
    }

    return {read};
}
