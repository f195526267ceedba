// Reads the picked file once, in a worker, with FileReaderSync in 16 MiB
// slices, and leaves the seconds it took in document.body.dataset.seconds.
"use strict";
if (typeof document === "undefined") {
    onmessage = ({data: file}) => {
        const reader = new FileReaderSync();
        const slice = 16 * 1024 * 1024;
        const start = performance.now();
        for (let offset = 0; offset < file.size; offset += slice) reader.readAsArrayBuffer(file.slice(offset, offset + slice));
        postMessage((performance.now() - start) / 1000);
    };
} else {
    document.getElementById("file").addEventListener("change", (event) => {
        const worker = new Worker("read_floor.js");
        worker.onmessage = ({data}) => {
            document.body.dataset.seconds = String(data);
            worker.terminate();
        };
        worker.postMessage(event.target.files[0]);
    });
}
