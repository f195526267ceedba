// The web edition's conversions run in this worker, away from the page, so
// the page stays responsive. Each run gets a fresh instance of the converter
// (krivelan.js and krivelan.wasm, built from the same sources as the native
// program) and answers its calls (src/platform/web/host.h): the picked files
// are read slice by slice, the XI files are collected as Blobs, and the
// console grid's operations go to the page.
//
// From the page:  {type: "run", files: [{file, path}], folders: [name], args: [text]}
// To the page:    {type: "console", ops}, {type: "progress", ...},
//                 {type: "done", outputs: [{name, blob}]}, {type: "failed", message}
"use strict";

importScripts("krivelan.js", "reading.js");

// Compiled once when the worker starts, so that no run fetches anything.
const compiled = WebAssembly.compileStreaming(fetch("krivelan.wasm"));

// XI data go into Blobs at once, as the converter writes them: the browser
// keeps their bytes outside the worker's memory, and may keep them on disk.
// Every so many pieces are joined into one, so that a large file is made of
// a few hundred Blobs, not of thousands.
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

// finished: called when the converter's console is finished, which is the
// last thing a run does.
function createHost(files, folders, finished) {
    const paths = files.map((picked) => encoder.encode(picked.path));
    const indexByPath = new Map(paths.map((path, index) => [bytesKey(path), index]));
    const folderNames = new Set(folders.map((name) => bytesKey(encoder.encode(name))));
    const reading = createFileReading(files);
    const making = new Map();  // output number -> {joined, pieces}: Blobs of the data so far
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
        async read(index, offset, view) {
            const filled = await reading.read(index, offset, view);
            noteRead(index, offset + filled);
            post(false);
            return filled;
        },
        beginOutput() {
            making.set(nextOutput, {joined: [], pieces: []});
            return nextOutput++;
        },
        // bytes is a view of the converter's memory: the Blob copies them.
        writeOutput(output, bytes) {
            const made = making.get(output);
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
            const blob = new Blob([...made.joined, ...made.pieces]);
            if (!await isKept(blob)) return false;
            held.set(bytesKey(name), {name: decoder.decode(name), blob});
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
                finished();
            },
        },
        outputs: () => [...held.values()],
    };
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

// The converter waits for reads without blocking the worker, so its main
// returns long before the run ends; the end is the console's finish.
async function run(message) {
    const module = await compiled;
    let host;
    await new Promise((resolve, reject) => {
        host = createHost(message.files, message.folders, resolve);
        createKrivelan({
            arguments: message.args,
            host,
            instantiateWasm(imports, receive) {
                WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), reject);
                return {};
            },
            print: () => {},
            printErr: () => {},
            onAbort: (what) => reject(new Error(String(what))),
        }).catch(reject);
    });
    postMessage({type: "done", outputs: host.outputs()});
}

// Whatever goes wrong outside the converter's own calls ends the run on the
// page with a message, instead of leaving it waiting.
const reportFailure = (error) => postMessage({type: "failed", message: String(error && error.message || error)});
self.addEventListener("unhandledrejection", (event) => reportFailure(event.reason));
self.addEventListener("error", (event) => reportFailure(event.message));

onmessage = (event) => {
    if (event.data.type !== "run") return;
    run(event.data).catch(reportFailure);
};
