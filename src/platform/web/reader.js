// A worker of the conversion's own that only reads the picked files, so that
// the next piece of a file arrives while the converter works on the last.
// Each request brings a buffer to fill and takes it back filled, so no piece
// of a file is ever copied twice; the small pieces a file's stream comes in
// are freed here, where nothing keeps the collector from running.
//
// In:   {id, file, offset, length, buffer}
// Out:  {id, buffer, filled}   (the buffer transferred back)
"use strict";

onmessage = async ({data}) => {
    const view = new Uint8Array(data.buffer, 0, data.length);
    let filled = 0;
    try {
        const reader = data.file.slice(data.offset, data.offset + data.length).stream().getReader();
        for (;;) {
            const {done, value} = await reader.read();
            if (done) break;
            const piece = value.subarray(0, view.length - filled);
            view.set(piece, filled);
            filled += piece.length;
        }
    } catch {
        // A file that changed or went away since it was picked: what arrived stands.
    }
    postMessage({id: data.id, buffer: data.buffer, filled}, [data.buffer]);
};
