// Keeps the picked file; window.readFloor(way) reads it once in a fresh
// worker (read_floor_worker.js) and gives the seconds it took.
let picked = null;
document.getElementById("file").addEventListener("change", (event) => {
  picked = event.target.files[0];
  document.body.dataset.picked = "yes";
});

window.readFloor = (way) => new Promise((resolve) => {
  const worker = new Worker("read_floor_worker.js", {type: "module"});
  worker.onmessage = ({data}) => {
    worker.terminate();
    resolve(data);
  };
  worker.postMessage({file: picked, way});
});
