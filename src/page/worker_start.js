// Starts the converter's worker: on the served site a module beside the
// page. The one-file edition puts its own version of this module in its place.
export const startWorker = () => new Worker("worker/worker.js", {type: "module"});
