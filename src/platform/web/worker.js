// The web edition's conversions run in this worker, away from the page, so
// the page stays responsive. Each run gets a fresh instance of the converter
// (krivelan.js and krivelan.wasm, built from the same sources as the native
// program) and answers its calls (src/platform/web_host.h): the picked files
// are read slice by slice, the XI files are collected as Blobs, and the
// console grid's operations go to the page.
//
// From the page:  {type: "run", files: [{file, path}], folders: [name], args: [text]}
// To the page:    {type: "console", ops}, {type: "progress", ...},
//                 {type: "done", outputs: [{name, blob}]}, {type: "failed", message}
"use strict";

importScripts("krivelan.js");

// Compiled once when the worker starts, so that no run fetches anything.
const compiled = WebAssembly.compileStreaming(fetch("krivelan.wasm"));

// XI data are kept in pieces of this size, each a Blob of its own, which the
// browser may keep outside the worker's memory.
const BLOB_PIECE_BYTES = 8 * 1024 * 1024;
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

function createHost(files, folders) {
    const paths = files.map((picked) => encoder.encode(picked.path));
    const indexByPath = new Map(paths.map((path, index) => [bytesKey(path), index]));
    const folderNames = new Set(folders.map((name) => bytesKey(encoder.encode(name))));
    const reader = new FileReaderSync();
    const making = new Map();  // output number -> {pieces, pending, pendingBytes}
    const held = new Map();    // name key -> {name, blob}
    let nextOutput = 0;

    let ops = [];
    let lastPost = 0;
    const progress = {filesTotal: 0, bytesTotal: 0, filesDone: 0, bytesDone: 0, current: -1, currentEnd: 0};

    function post(force) {
        const now = Date.now();
        if (!force && now - lastPost < POST_INTERVAL_MS) return;
        lastPost = now;
        if (ops.length > 0) postMessage({type: "console", ops});
        ops = [];
        postMessage({type: "progress", filesDone: progress.filesDone, filesTotal: progress.filesTotal,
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
        read(index, offset, view) {
            const file = files[index].file;
            if (offset >= file.size) return 0;
            const bytes = new Uint8Array(reader.readAsArrayBuffer(file.slice(offset, offset + view.length)));
            view.set(bytes);
            noteRead(index, offset + bytes.length);
            post(false);
            return bytes.length;
        },
        beginOutput() {
            making.set(nextOutput, {pieces: [], pending: [], pendingBytes: 0});
            return nextOutput++;
        },
        writeOutput(output, bytes) {
            const made = making.get(output);
            made.pending.push(bytes);
            made.pendingBytes += bytes.length;
            if (made.pendingBytes >= BLOB_PIECE_BYTES) {
                made.pieces.push(new Blob(made.pending));
                made.pending = [];
                made.pendingBytes = 0;
            }
            return true;
        },
        placeOutput(output, name) {
            const made = making.get(output);
            making.delete(output);
            const key = bytesKey(name);
            held.delete(key);  // a name placed again moves to the end, as the last one converted
            held.set(key, {name: decoder.decode(name), blob: new Blob([...made.pieces, ...made.pending])});
            return true;
        },
        dropOutput: (output) => making.delete(output),
        removeOutput: (name) => held.delete(bytesKey(name)),
        console: {
            begin: (columns, rows) => ops.push(["begin", columns, rows]),
            clear: () => ops.push(["clear"]),
            setColour: (colour) => ops.push(["colour", colour]),
            moveTo: (column, row) => ops.push(["move", column, row]),
            put: (characters) => ops.push(["put", String.fromCodePoint(...characters)]),
            endRow: () => ops.push(["endRow"]),
            flush: () => post(false),
            finish() {
                finishProgress();
                post(true);
            },
        },
        outputs: () => [...held.values()],
    };
}

async function run(message) {
    const host = createHost(message.files, message.folders);
    const module = await compiled;
    await new Promise((resolve, reject) => {
        createKrivelan({
            arguments: message.args,
            host,
            instantiateWasm(imports, receive) {
                WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), reject);
                return {};
            },
            print: () => {},
            printErr: () => {},
            onExit: resolve,
            onAbort: (what) => reject(new Error(String(what))),
        }).catch(reject);
    });
    postMessage({type: "done", outputs: host.outputs()});
}

onmessage = (event) => {
    if (event.data.type !== "run") return;
    run(event.data).catch((error) => postMessage({type: "failed", message: String(error && error.message || error)}));
};
