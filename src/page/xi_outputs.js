// The XI files of a run as the page holds them for saving: each {name, blob}.
// The worker gives a small file as its part of a larger Blob, or, when the
// browser could not keep that Blob, as its bytes
// (src/platform/web/worker/host.js); its own
// Blob is made the first time it is used, since making one costs a round
// trip to the browser, and most files of a large run are never used one by
// one.
class HeldOutput {
  #given;
  #blob;

  constructor(given) {
    this.name = given.name;
    this.#given = given;
    this.#blob = given.blob ?? null;
  }

  get blob() {
    const {batch, start, end, bytes} = this.#given;
    this.#blob ??= batch ? batch.slice(start, end) : new Blob([bytes]);
    return this.#blob;
  }
}

export const heldOutput = (given) => new HeldOutput(given);
