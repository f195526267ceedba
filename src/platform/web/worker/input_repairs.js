// With the page's "Also convert files that need a change first": each picked
// file is given to repairWav (wav_repair.js) when the converter opens it, and
// a file that needed a change is read from its repaired copy, a Blob, until
// the converter opens the next one. Only that copy is kept here; its change
// and the copy itself go with the file's record to the page (take).
import {repairWav} from "./wav_repair.js";

// files: the run's picked files, [{file, path}].
export function createInputRepairs(files) {
  // What the converter reads, by index: the picked file or its copy.
  const inputs = files.map(({file}) => ({file}));
  const repaired = new Map();  // index -> {change, blob}, until its record is told
  let current = -1;            // the index read from its copy

  return {
    inputs,
    // True when the file of that index is now read from a copy.
    async prepare(index) {
      if (index === current) return true;
      if (current >= 0) inputs[current].file = files[current].file;
      current = -1;
      // A file that the repair leaves as it is, or cannot decode, is read as
      // picked, so that the converter takes it or says why not.
      const result = await repairWav(files[index].file);
      if (result.kind !== "repaired") return false;
      inputs[index].file = result.blob;
      current = index;
      repaired.set(index, {change: result.change, blob: result.blob});
      return true;
    },
    // What was changed in the file of that index, and the copy, or null.
    take(index) {
      const found = repaired.get(index) ?? null;
      repaired.delete(index);
      return found;
    },
  };
}
