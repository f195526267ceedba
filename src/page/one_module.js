// "Save as one module": krivelan-bank, in the converter's worker, puts the XI
// files of the run into one XM module (past 128 instruments, several:
// NAME-1.XM, NAME-2.XM, ...), saved as Save all saves the XI files: into a
// folder the user chooses where the browser can write one, otherwise as a
// download. Several modules download as one ZIP archive, since a browser
// lets a page start only a few downloads at once without asking.
import {createConsoleText} from "./console_text.js";
import {canSaveIntoFolder, download, saveIntoFolder, zipArchive} from "./saving.js";

const MODULE_NAME = "KRIVELAN.XM";
const MODULES_ARCHIVE = "krivelan-xm-modules.zip";

// The bank's command line: the module's name and every XI file of the run,
// held by the page as [{name, blob}], which its host reads as picked files.
function makeModules(runner, outputs, text) {
  const picked = {files: outputs.map(({name, blob}) => ({file: blob, path: name})), folders: []};
  return new Promise((resolve, reject) => runner.runBank(picked, [MODULE_NAME, "*.XI"], {
    console: (ops) => text.apply(ops),
    progress: () => {},
    done: resolve,
    failed: (message) => reject(new Error(message)),
  }));
}

// The bank's lines (one per instrument, then the module's), without the
// blank rows of its screen around them.
function reportText(text) {
  return text.lines().join("\n").replace(/^\n+/, "").trimEnd();
}

// Makes and saves the modules; report(text) is given the bank's lines. Gives
// what the save did, in words; throws when it failed, with the reason.
export async function saveAsOneModule(runner, outputs, report) {
  // Asked for first, while the click still lets the page open the chooser.
  const folder = canSaveIntoFolder() ? await window.showDirectoryPicker({mode: "readwrite"}) : null;
  // All of the bank's lines go into its report, however many; the bank's
  // console itself is never shown.
  const text = createConsoleText({scrollback: Infinity});
  let modules;
  try {
    modules = await makeModules(runner, outputs, text);
  } finally {
    report(reportText(text));
  }
  if (modules.length === 0) throw new Error("krivelan-bank made no module (its report says why)");
  const names = modules.map(({name}) => name).join(", ");
  if (folder) {
    await saveIntoFolder(folder, modules);
    return `Saved ${names} into the folder.`;
  }
  if (modules.length === 1) {
    download(modules[0].name, modules[0].blob);
    return `Saved ${names}.`;
  }
  download(MODULES_ARCHIVE, await zipArchive(modules));
  return `Saved ${names} as ${MODULES_ARCHIVE}.`;
}
