// Reads the file it is sent once, the way it is told, and answers the
// seconds it took: "stream" through File.stream(), "slices" with
// FileReaderSync in 16 MiB slices.
const SLICE = 16 * 1024 * 1024;

async function readByStream(file) {
  const reader = file.stream().getReader();
  for (;;) {
    const {done} = await reader.read();
    if (done) return;
  }
}

function readBySlices(file) {
  const reader = new FileReaderSync();
  for (let offset = 0; offset < file.size; offset += SLICE) reader.readAsArrayBuffer(file.slice(offset, offset + SLICE));
}

onmessage = async ({data: {file, way}}) => {
  const start = performance.now();
  if (way === "stream") {
    await readByStream(file);
  } else {
    readBySlices(file);
  }
  postMessage((performance.now() - start) / 1000);
};
