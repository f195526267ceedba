// The page's side of the conversions: each run goes to the converter's
// worker (worker/worker.js) under a number of its own, and the runner makes
// sure that it ends, with the worker's "done" or with a message when the
// worker reports a failure, cannot load its scripts, or dies. A worker whose
// run failed is ended and the next run starts a new one, and messages that
// do not name the run under way are ignored, so that nothing of one run
// reaches the next. A message of a type the page does not know, a failure
// the worker reports outside any run, and an error in what the page makes
// of a message are faults: they fail the run under way with their reason,
// or, with no run under way, end the worker and are thrown, for the page's
// error handler to show.
//
// The picked files go to the worker when they are picked (give), and to a
// new worker before its first run, not with every run: a message that
// carries a thousand files costs the page a tenth of a second.
//
// startWorker() makes a worker; show is what the page does with a run:
//   {console(ops), files(records), progress({filesDone, filesTotal, bytesDone, bytesTotal}),
//    done(outputs: [{name, blob}], xi_outputs.js), failed(message)}
// A run of krivelan-bank (runBank) goes to the same worker and is shown the
// same way by a show of its own.

import {heldOutput} from "./xi_outputs.js";

// A conversion's command line from the page's form: krivelan-pack's options
// ticked, the pattern, and the percentage unless the field is left empty;
// pack: whether krivelan-pack runs instead of krivelan, as any of its
// options needs (it changes the files that need a change in every run).
export function conversionOf({pattern, percent, repair = false, stored = false, instruments = false}) {
  const options = [...(stored ? ["--stored"] : []), ...(instruments ? ["--instruments"] : [])];
  const trimmed = percent.trim();
  return {args: [...options, pattern, ...(trimmed === "" ? [] : [trimmed])], pack: repair || options.length > 0};
}

// What a worker says (worker/worker.js).
const MESSAGE_TYPES = new Set(["started", "console", "files", "progress", "done", "failed"]);
const NOT_STARTED = "the converter's worker did not start (a file of the page could not be loaded)";
// A worker that has not said it started this long after a run was asked of
// it will not: Firefox fires no error when one of its imports fails while
// another is still loading.
const START_MS = 20000;

export function createRunner(startWorker, show) {
  let worker = null;
  let running = null;  // the number of the run under way
  let showing = show;  // what shows it
  let lastRun = 0;
  let given = null;    // the picked files the worker holds
  let started = false; // whether the worker said so
  let waiting = null;  // the timer of a run that waits for the worker to start

  function end() {
    worker?.terminate();
    worker = null;
    given = null;
    clearTimeout(waiting);
  }

  function fail(message) {
    end();
    if (running === null) return;
    running = null;
    showing.failed(message);
  }

  function fault(message) {
    if (running !== null) {
      fail(message);
      return;
    }
    end();
    throw new Error(message);
  }

  function deliver(data, shownBy) {
    if (data.type === "console") {
      shownBy.console(data.ops);
    } else if (data.type === "files") {
      shownBy.files(data.records);
    } else if (data.type === "progress") {
      shownBy.progress(data);
    } else if (data.type === "done") {
      running = null;
      shownBy.done(data.outputs.map(heldOutput));
    } else {
      // "failed", the one type left that names a run.
      fail(data.message);
    }
  }

  function receive(data) {
    if (!MESSAGE_TYPES.has(data?.type)) {
      fault(`the converter's worker sent a message of unknown type "${data?.type}"`);
      return;
    }
    if (data.type === "failed" && running === null) {
      fault(`the converter's worker failed between runs: ${data.message}`);
      return;
    }
    if (data.run !== running || running === null) return;
    const shownBy = showing;
    try {
      deliver(data, shownBy);
    } catch (error) {
      end();
      running = null;
      shownBy.failed(String(error?.message ?? error));
    }
  }

  function start() {
    const own = startWorker();
    started = false;
    own.addEventListener("message", ({data}) => {
      if (own !== worker) return;
      started = true;
      clearTimeout(waiting);
      receive(data);
    });
    own.addEventListener("error", (event) => {
      event.preventDefault?.();
      if (own === worker) fail(event.message || NOT_STARTED);
    });
    own.addEventListener("messageerror", () => {
      if (own === worker) fail("a message from the converter's worker could not be taken");
    });
    worker = own;
  }

  function give(picked) {
    if (given === picked) return;
    worker.postMessage({type: "pick", files: picked.files, folders: picked.folders});
    given = picked;
  }

  // A conversion runs on the files the worker was given; a bank run brings
  // its own.
  function send(program, picked, args, shownBy) {
    if (!worker) start();
    running = ++lastRun;
    showing = shownBy;
    if (!started) {
      clearTimeout(waiting);
      waiting = setTimeout(() => fail(NOT_STARTED), START_MS);
    }
    try {
      if (program.program) {
        worker.postMessage({type: "run", run: running, files: picked.files, folders: picked.folders, args, ...program});
      } else {
        give(picked);
        worker.postMessage({type: "run", run: running, args, ...program});
      }
    } catch (error) {
      fail(error.message);
    }
  }

  return {
    // The worker starts before the first run, so that the converter is
    // ready when the run begins.
    prepare() {
      if (!worker) start();
    },
    // The files the next conversion runs on, given to the worker now; one
    // that cannot be given fails that run, with the reason.
    give(picked) {
      if (!worker) start();
      try {
        give(picked);
      } catch {
        // Not given: the run gives them again, and fails with the reason.
      }
    },
    // repair: whether krivelan-pack converts them (conversionOf's pack),
    // changing first the files that need a change, instead of krivelan.
    run: (picked, args, repair = false) => send({repair}, picked, args, show),
    runBank: (picked, args, bankShow) => send({program: "krivelan-bank"}, picked, args, bankShow),
  };
}
