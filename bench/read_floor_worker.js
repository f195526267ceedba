// Reads the file it is sent once, with FileReaderSync in 16 MiB slices, and
// answers the seconds it took.
const SLICE = 16 * 1024 * 1024;

onmessage = ({data: file}) => {
  const reader = new FileReaderSync();
  const start = performance.now();
  for (let offset = 0; offset < file.size; offset += SLICE) reader.readAsArrayBuffer(file.slice(offset, offset + SLICE));
  postMessage((performance.now() - start) / 1000);
};
