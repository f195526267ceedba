// The worker's reading of the picked files, under Node's test runner with
// stand-ins for the reader worker and the files: the read-ahead on walks
// forwards and backwards, small reads between, and reads that fail.
//   node --test tests/platform/web/reading_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {connectReader, createFileReading, fillFromFile} from "../../../src/platform/web/worker/reading.js";

const MIB = 1024 * 1024;

// A picked file whose byte at n is (n + seed) % 251.
function pickedFile(size, seed = 0) {
  const bytes = new Uint8Array(size).map((_, n) => (n + seed) % 251);
  return {file: {size, bytes}};
}

// A reader that answers from the stand-in file and keeps every request's
// offset in MiB, its file, and every buffer it was given. failAt: the
// offset from which its reads fail; held: the MiB offsets whose answers
// wait for release().
function recordingReader({failAt = Infinity, held = []} = {}) {
  const asked = [];
  const files = [];
  const buffers = new Set();
  const waiting = [];
  return {
    asked,
    files,
    buffers,
    read(file, offset, length, buffer) {
      asked.push(offset / MIB);
      files.push(file);
      buffers.add(buffer);
      if (offset >= failAt) return Promise.reject(new Error("the reader stopped"));
      const piece = file.bytes.subarray(offset, offset + length);
      new Uint8Array(buffer).set(piece);
      const answer = {buffer, filled: piece.length};
      if (!held.includes(offset / MIB)) return Promise.resolve(answer);
      return new Promise((resolve) => waiting.push(() => resolve(answer)));
    },
    release() {
      for (const answer of waiting.splice(0)) answer();
    },
  };
}

async function readAt(reading, file, offset, length = MIB, index = 0) {
  const view = new Uint8Array(length);
  const filled = await reading.read(index, offset, view);
  assert.deepEqual(view.subarray(0, filled), file.file.bytes.subarray(offset, offset + length), `bytes at ${offset}`);
  return filled;
}

// Each step: a read at a MiB offset, and every piece asked of the reader
// by then. Each piece is asked for once, as soon as the walk shows it comes.
const WALKS = [
  ["forwards", [[0, [0, 1, 2]], [1, [0, 1, 2, 3]], [2, [0, 1, 2, 3, 4]], [3, [0, 1, 2, 3, 4]], [4, [0, 1, 2, 3, 4]]]],
  ["backwards", [[4, [4]], [3, [4, 3, 2, 1]], [2, [4, 3, 2, 1, 0]], [1, [4, 3, 2, 1, 0]], [0, [4, 3, 2, 1, 0]]]],
];

for (const [direction, steps] of WALKS) {
  test(`a walk ${direction} through a file has the next pieces on their way, each asked for once`, async () => {
    const file = pickedFile(5 * MIB);
    const reader = recordingReader();
    const reading = createFileReading([file], reader);
    for (const [at, asked] of steps) {
      assert.equal(await readAt(reading, file, at * MIB), MIB);
      assert.deepEqual(reader.asked, asked, `after the read at ${at} MiB`);
    }
  });
}

test("small reads between (a header, a frame) come from the walk's pieces where they lie in one, on their own "
     + "elsewhere, and leave the walk on its way; a read past the end gives 0", async () => {
  const file = pickedFile(3 * MIB + 10);
  const reader = recordingReader();
  const reading = createFileReading([file], reader);
  assert.equal(await readAt(reading, file, 44, 100), 100);
  await readAt(reading, file, 0);
  assert.equal(await readAt(reading, file, 44, 100), 100);
  assert.equal(await readAt(reading, file, 2 * MIB + 5, 4), 4);
  await readAt(reading, file, MIB);
  assert.equal(await readAt(reading, file, 3 * MIB), 10);
  assert.equal(await reading.read(0, 3 * MIB + 10, new Uint8Array(MIB)), 0);
  assert.deepEqual(reader.asked, [44 / MIB, 0, 1, 2, 3]);
});

test("a read at or past a file's end gives 0 without asking the reader", async () => {
  const file = pickedFile(2 * MIB);
  const reader = recordingReader();
  const reading = createFileReading([file], reader);
  await readAt(reading, file, 0);
  for (const at of [2 * MIB, 5 * MIB]) assert.equal(await reading.read(0, at, new Uint8Array(MIB)), 0, `at ${at}`);
  assert.deepEqual(reader.asked, [0, 1]);
});

// Reads count bytes at offset as the converter's web layer does: asks again
// for the rest while a read brings some.
async function readAll(reading, file, offset, count) {
  const view = new Uint8Array(count);
  let done = 0;
  for (let got = 1; done < count && got > 0; done += got) got = await reading.read(0, offset + done, view.subarray(done));
  assert.deepEqual(view.subarray(0, done), file.file.bytes.subarray(offset, offset + count), `bytes at ${offset}`);
}

test("reads that fall between the walk's pieces (a changed copy's reads of its file) take what the piece they "
     + "begin in holds; each piece is asked for once", async () => {
  const file = pickedFile(6 * MIB);
  const reader = recordingReader();
  const reading = createFileReading([file], reader);
  await readAll(reading, file, 0, MIB);
  // Frames of 6 bytes from 44 on, a piece of them at a time and now and then one alone.
  const length = MIB + 2;
  for (let offset = 44; offset < 6 * MIB; offset += length + 6) {
    await readAll(reading, file, offset, Math.min(length, 6 * MIB - offset));
    if (offset + length < 6 * MIB) await readAll(reading, file, offset + length, 6);
  }
  assert.deepEqual(reader.asked, [0, 1, 2, 3, 4, 5]);
});

test("a read the reader fails fails the converter's read; a piece ahead that fails waits for nobody", async () => {
  const file = pickedFile(4 * MIB);
  const reading = createFileReading([file], recordingReader({failAt: 2 * MIB}));
  await readAt(reading, file, 0);  // asks for the failing piece at 2 MiB ahead
  await readAt(reading, file, MIB);
  await assert.rejects(reading.read(0, 2 * MIB, new Uint8Array(MIB)), /the reader stopped/);
});

// The reader worker: a stand-in that keeps what it is sent.
class ReaderWorker extends EventTarget {
  sent = [];

  postMessage(message, transfer) {
    assert.deepEqual(transfer, [message.buffer]);
    this.sent.push(message);
  }

  answer({id, buffer}, filled) {
    this.dispatchEvent(Object.assign(new Event("message"), {data: {id, buffer, filled}}));
  }
}

test("the reader's answers go to their requests, in whatever order they come", async () => {
  const worker = new ReaderWorker();
  const reader = connectReader(worker);
  const first = reader.read("file", 0, 10, new ArrayBuffer(10));
  const second = reader.read("file", 10, 10, new ArrayBuffer(10));
  worker.answer(worker.sent[1], 7);
  worker.answer(worker.sent[0], 10);
  assert.equal((await first).filled, 10);
  assert.equal((await second).filled, 7);
  assert.deepEqual(worker.sent.map(({offset, length}) => [offset, length]), [[0, 10], [10, 10]]);
});

test("a reader that dies, or never starts, fails the reads waiting for it and every later one", async () => {
  const cases = [
    ["dies", "error", {message: "Uncaught RangeError: out of memory"}, /the file reader stopped: Uncaught RangeError/],
    ["never starts", "error", {}, /reader\.js did not load/],
    ["gives an answer that cannot be taken", "messageerror", {}, /the file reader's answer could not be taken/],
  ];
  for (const [what, type, failure, expected] of cases) {
    const worker = new ReaderWorker();
    const reader = connectReader(worker);
    const waiting = what === "never starts" ? null : reader.read("file", 0, 10, new ArrayBuffer(10));
    worker.dispatchEvent(Object.assign(new Event(type), failure));
    if (waiting) await assert.rejects(waiting, expected);
    await assert.rejects(reader.read("file", 0, 10, new ArrayBuffer(10)), expected, what);
  }
});

// A file whose stream gives its bytes in pieces of 3 and fails at failAt.
function failingFile(bytes, failAt) {
  return {
    slice(start, end) {
      let at = start;
      return {
        stream: () => new ReadableStream({
          pull(controller) {
            if (at >= failAt) {
              controller.error(new DOMException("the file changed", "NotReadableError"));
            } else if (at >= end) {
              controller.close();
            } else {
              controller.enqueue(bytes.slice(at, Math.min(at + 3, end)));
              at += 3;
            }
          },
        }),
      };
    },
  };
}

test("the reader fills the view from the file; a file that fails part way gives what arrived before", async () => {
  const bytes = new Uint8Array(40).map((_, n) => n + 1);
  const cases = [
    ["a Blob", new Blob([bytes]), 5, 10, 10],
    ["a Blob near its end", new Blob([bytes]), 35, 10, 5],
    ["a stream that fails", failingFile(bytes, 12), 3, 20, 9],
    ["a stream that fails at once", failingFile(bytes, 0), 0, 20, 0],
  ];
  for (const [what, file, offset, length, expected] of cases) {
    const view = new Uint8Array(length);
    assert.equal(await fillFromFile(file, offset, view), expected, what);
    assert.deepEqual(view.subarray(0, expected), bytes.subarray(offset, offset + expected), what);
  }
});

test("a small file is asked for whole once, with the small files after it, when opened; its reads are then answered "
     + "at once, until it is closed", async () => {
  const file = pickedFile(5000);
  const reader = recordingReader();
  const reading = createFileReading([file, pickedFile(300), pickedFile(3 * MIB), pickedFile(10)], reader);
  reading.open(0);
  assert.equal(reading.readAtOnce(0, 0, new Uint8Array(10)), -1, "before the file arrived");
  assert.equal(await readAt(reading, file, 0, 44), 44);
  for (const [offset, length, filled] of [[44, 4000, 4000], [4998, 4, 2], [5000, 4, 0]]) {
    const view = new Uint8Array(length);
    assert.equal(reading.readAtOnce(0, offset, view), filled, `at ${offset}`);
    assert.deepEqual(view.subarray(0, filled), file.file.bytes.subarray(offset, offset + filled));
  }
  reading.close(0);
  assert.equal(reading.readAtOnce(0, 0, new Uint8Array(10)), -1, "after the file was closed");
  reading.open(1);
  assert.deepEqual(reader.asked, [0, 0], "the file and the next small one, up to the large one");
  assert.equal(reading.readAtOnce(1, 0, new Uint8Array(10)), 10, "the next one, arrived meanwhile");
});

// Each: the picked files' sizes, and the files asked for whole when the
// first is opened.
const AHEAD = [
  ["the 16 files after it, of many small ones", Array(30).fill(10), [...Array(17).keys()]],
  ["the files up to the last", [10, 10, 10], [0, 1, 2]],
  ["the files up to 4 MiB of them together", Array(10).fill(MIB), [0, 1, 2, 3]],
  ["the files up to a large one", [10, 10, MIB + 1, 10], [0, 1]],
  ["none, when it is large itself", [MIB + 1, 10], []],
];

test("opening a small file asks for it whole, with the small files after it, so many and so long", () => {
  for (const [what, sizes, asked] of AHEAD) {
    const files = sizes.map((size) => pickedFile(size));
    const reader = recordingReader();
    createFileReading(files, reader).open(0);
    assert.deepEqual(reader.files.map((file) => files.findIndex((picked) => picked.file === file)), asked, what);
  }
});

test("the small files asked for ahead are let go of once the converter opens a file away from them", async () => {
  const files = Array.from({length: 40}, (_, seed) => pickedFile(10, seed));
  const reading = createFileReading(files, recordingReader());
  const arrived = (index) => reading.readAtOnce(index, 0, new Uint8Array(10)) === 10;
  reading.open(0);
  await readAt(reading, files[0], 0, 10);
  reading.open(20);  // the converter takes them by name, not as they were picked
  await readAt(reading, files[20], 0, 10, 20);
  assert.deepEqual([5, 21, 36].map(arrived), [false, true, true], "behind it, or up to 16 after it");
  reading.open(4);
  assert.equal(arrived(20), true, "16 after it: kept, not asked for again");
  reading.open(2);
  await readAt(reading, files[2], 0, 10, 2);
  assert.deepEqual([18, 19, 20, 36].map(arrived), [true, false, false, false], "up to 16 after it, or none");
});

test("walks in two files keep apart: one's pieces are never read for the other, and one's walk does not turn the "
     + "other's backwards", async () => {
  const files = [pickedFile(3 * MIB, 1), pickedFile(3 * MIB, 2)];
  const reader = recordingReader();
  const reading = createFileReading(files, reader);
  await readAt(reading, files[0], 2 * MIB);
  await readAt(reading, files[1], MIB, MIB, 1);
  assert.deepEqual(reader.asked, [2, 1, 2], "the second file's walk forwards");
  for (const at of [MIB, 0]) await readAt(reading, files[0], at);  // the first's walk ends at its start
  await readAt(reading, files[1], 0, 44, 1);
  await readAt(reading, files[1], 0, MIB, 1);
});

test("a walk takes the buffers of the pieces it let go, also of those let go before they arrived", async () => {
  const file = pickedFile(16 * MIB);
  const reader = recordingReader({held: [1, 2]});
  const reading = createFileReading([file], reader);
  await readAt(reading, file, 0);
  await readAt(reading, file, 8 * MIB);  // lets go of the pieces at 1 and 2 MiB on their way
  reader.release();
  await new Promise(setImmediate);
  await readAt(reading, file, 4 * MIB);
  for (let at = 5; at < 16; ++at) await readAt(reading, file, at * MIB);
  // The first walk's three, the jump's piece and the one two after it.
  assert.equal(reader.buffers.size, 5);
});

// A file that keeps what the reader asks it for: itself whole, or a slice.
function askedFile(bytes) {
  const asked = [];
  const streamOf = (part) => () => {
    asked.push(part === bytes ? "whole" : [part.byteOffset, part.byteOffset + part.length]);
    return new Blob([part]).stream();
  };
  return {
    asked,
    size: bytes.length,
    stream: streamOf(bytes),
    slice: (start, end) => ({stream: streamOf(bytes.subarray(start, end))}),
  };
}

test("the reader takes a file whole only for a read of all of it from its start, else the slice it reads", async () => {
  const bytes = new Uint8Array(40).map((_, n) => n + 1);
  const cases = [[0, 40, "whole"], [0, 50, "whole"], [0, 39, [0, 39]], [5, 40, [5, 40]], [5, 50, [5, 40]]];
  for (const [offset, length, asked] of cases) {
    const file = askedFile(bytes);
    const view = new Uint8Array(length);
    const filled = await fillFromFile(file, offset, view);
    assert.deepEqual(view.subarray(0, filled), bytes.subarray(offset, offset + length), `${length} at ${offset}`);
    assert.deepEqual(file.asked, [asked], `${length} at ${offset}`);
  }
});
