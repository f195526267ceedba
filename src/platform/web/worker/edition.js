// What the worker does differently on the served site and in the one-file
// edition, which puts its own version of this module in its place: how it
// loads the programs' WebAssembly and the reader worker, files beside it
// here, and how it tells whether the browser kept a Blob.
export const wasmResponse = (name) => fetch(name);
export const startReader = () => new Worker("reader.js", {type: "module"});

// The browser keeps a Blob's bytes in memory or on disk while it has room;
// without room the Blob is broken and every read of it fails. Reading the
// last byte waits until the Blob is built, so a file the browser could not
// keep fails like a full disk instead of failing later, when it is saved.
export async function isKept(blob) {
  if (blob.size === 0) return true;
  try {
    await blob.slice(blob.size - 1).arrayBuffer();
    return true;
  } catch {
    return false;
  }
}
