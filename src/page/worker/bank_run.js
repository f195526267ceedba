// krivelan-bank as the worker runs it: the page sends the XI files of a
// conversion as the picked files and the bank's own command line (the
// module's name and *.XI), the host answers the bank's reads from those
// Blobs, and the modules it writes come back as the run's outputs.
import createKrivelanBank from "./krivelan-bank.js";

export const BANK_PROGRAM = {create: createKrivelanBank, wasm: "krivelan-bank.wasm", called: "krivelan-bank"};
