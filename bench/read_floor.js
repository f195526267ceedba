// Reads the picked file once in a worker (read_floor_worker.js) and leaves
// the seconds it took in document.body.dataset.seconds.
document.getElementById("file").addEventListener("change", (event) => {
  const worker = new Worker("read_floor_worker.js", {type: "module"});
  worker.onmessage = ({data}) => {
    document.body.dataset.seconds = String(data);
    worker.terminate();
  };
  worker.postMessage(event.target.files[0]);
});
