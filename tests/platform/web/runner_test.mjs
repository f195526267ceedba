// How the page hands its runs to the converter's worker, under Node's test
// runner with stand-in workers: every run ends, with its worker's "done" or
// with a message, and nothing of one run reaches the next.
//   node --test tests/platform/web/runner_test.mjs
import assert from "node:assert/strict";
import test, {mock} from "node:test";

import {conversionOf, createRunner} from "../../../src/page/runner.js";

// The runner's wait for a worker to start runs on a clock the tests move.
mock.timers.enable({apis: ["setTimeout"]});

// Its listeners are called as the browser calls them, but what one throws
// reaches the test, as the browser would hand it to the page's error handler.
class StandInWorker {
  sent = [];
  terminated = false;
  listeners = [];

  addEventListener(type, listener) {
    this.listeners.push([type, listener]);
  }

  dispatchEvent(event) {
    for (const [type, listener] of this.listeners) if (type === event.type) listener(event);
  }

  postMessage(message) {
    this.sent.push(message);
  }

  terminate() {
    this.terminated = true;
  }

  say(data) {
    this.dispatchEvent(Object.assign(new Event("message"), {data}));
  }

  fail(fields = {}) {
    this.dispatchEvent(Object.assign(new Event("error", {cancelable: true}), fields));
  }
}

// A runner, the workers it started and what it showed, in order.
function runnerWithStandIns() {
  const workers = [];
  const shown = [];
  const runner = createRunner(() => {
    workers.push(new StandInWorker());
    return workers.at(-1);
  }, {
    console: (ops) => shown.push(["console", ops]),
    files: (records) => shown.push(["files", records]),
    progress: ({filesDone}) => shown.push(["progress", filesDone]),
    done: (outputs) => shown.push(["done", outputs.map(({name}) => name)]),
    failed: (message) => shown.push(["failed", message]),
  });
  return {runner, workers, shown};
}

const PICKED = {files: [], folders: []};

// The runs a worker was sent, without the files it was given.
const runsOf = (worker) => worker.sent.filter((message) => message.type === "run");

test("a run ends with its worker's done; messages that name another run are ignored", () => {
  const {runner, workers, shown} = runnerWithStandIns();
  runner.prepare();
  runner.prepare();
  runner.run(PICKED, ["*.*"]);
  const [worker] = workers;
  const {run} = runsOf(worker)[0];
  assert.deepEqual(runsOf(worker)[0], {type: "run", run, args: ["*.*"], repair: false});
  worker.say({run, type: "console", ops: [["clear"]]});
  worker.say({run: run + 1, type: "console", ops: [["endRow"]]});
  worker.say({run, type: "files", records: [{wavName: "A.WAV"}]});
  worker.say({run, type: "progress", filesDone: 1});
  worker.say({run, type: "done", outputs: [{name: "A.XI"}]});
  worker.say({run, type: "progress", filesDone: 2});
  runner.run(PICKED, ["*.wav"]);
  worker.say({run, type: "console", ops: [["begin", 80, 25]]});
  assert.deepEqual(shown, [["console", [["clear"]]], ["files", [{wavName: "A.WAV"}]], ["progress", 1],
                           ["done", ["A.XI"]]]);
  assert.equal(workers.length, 1);
  assert.notEqual(runsOf(worker)[1].run, run);
});

test("a failed run ends its worker, whose late messages land nowhere; the next run starts a new one", () => {
  const {runner, workers, shown} = runnerWithStandIns();
  runner.run(PICKED, ["*.*"]);
  const [first] = workers;
  const {run} = runsOf(first)[0];
  first.say({run, type: "failed", message: "the file reader stopped"});
  first.say({run, type: "console", ops: [["clear"]]});
  assert.ok(first.terminated);
  runner.run(PICKED, ["*.*"]);
  first.say({run: runsOf(first)[0].run + 1, type: "console", ops: [["clear"]]});
  first.fail({message: "late"});
  first.dispatchEvent(new Event("messageerror"));
  assert.equal(workers.length, 2);
  workers[1].say({run: runsOf(workers[1])[0].run, type: "done", outputs: []});
  assert.deepEqual(shown, [["failed", "the file reader stopped"], ["done", []]]);
});

test("a worker that cannot load its scripts or dies ends the run with a message, every time", () => {
  const {runner, workers, shown} = runnerWithStandIns();
  runner.prepare();
  workers[0].fail();  // before any run: no run to end, but the worker is gone
  assert.ok(workers[0].terminated);
  assert.deepEqual(shown, []);
  runner.run(PICKED, ["*.*"]);
  workers[1].fail();
  runner.run(PICKED, ["*.*"]);
  workers[2].fail({message: "Uncaught RangeError: out of memory"});
  workers[2].fail({message: "again"});
  runner.run(PICKED, ["*.*"]);
  workers[3].dispatchEvent(new Event("messageerror"));
  assert.deepEqual(shown.map(([kind]) => kind), ["failed", "failed", "failed"]);
  assert.match(shown[0][1], /the converter's worker did not start/);
  assert.equal(shown[1][1], "Uncaught RangeError: out of memory");
  assert.match(shown[2][1], /could not be taken/);
  assert.ok(workers.every((worker) => worker.terminated));
});

test("a message the page does not know, a failure between runs or one in showing a message is named, loudly", () => {
  const {runner, workers, shown} = runnerWithStandIns();
  const runOn = (worker) => runsOf(worker).at(-1).run;
  // During a run: the run fails with it and its worker ends.
  runner.run(PICKED, ["*.*"]);
  workers[0].say({run: runOn(workers[0]), type: "no such type"});
  assert.ok(workers[0].terminated);
  // With no run under way: thrown, for the page to show, and the worker ends.
  runner.prepare();
  assert.throws(() => workers[1].say({type: "blink"}), {message: `the converter's worker sent a message of unknown type "blink"`});
  assert.ok(workers[1].terminated);
  runner.run(PICKED, ["*.*"]);
  workers[2].say({run: runOn(workers[2]), type: "done", outputs: []});
  assert.throws(() => workers[2].say({run: runOn(workers[2]), type: "failed", message: "Uncaught TypeError: x"}),
                {message: "the converter's worker failed between runs: Uncaught TypeError: x"});
  assert.ok(workers[2].terminated);
  assert.deepEqual(shown, [["failed", `the converter's worker sent a message of unknown type "no such type"`],
                           ["done", []]]);
  // What the page cannot make of a message fails the run with the reason; the next run goes to a new worker.
  for (const [type, message] of [["done", {outputs: []}], ["console", {ops: [["blink"]]}]]) {
    const failing = {console() { throw new Error('the console has no operation "blink"'); },
                     done() { throw new TypeError("outputs.sort is not a function"); },
                     failed: (reason) => shown.push(["failed", reason])};
    const before = workers.length;
    runner.runBank(PICKED, ["KRIVELAN.XM", "*.XI"], failing);
    const worker = workers.at(-1);
    worker.say({run: runOn(worker), type, ...message});
    worker.say({run: runOn(worker), type: "done", outputs: []});
    assert.ok(worker.terminated, type);
    assert.equal(workers.length, before + 1, type);
  }
  assert.deepEqual(shown.slice(2), [["failed", "outputs.sort is not a function"],
                                    ["failed", 'the console has no operation "blink"']]);
  // No run is under way after such a failure: a message of nothing is thrown.
  runner.prepare();
  assert.throws(() => workers.at(-1).say(null), {message: `the converter's worker sent a message of unknown type "undefined"`});
  assert.equal(shown.length, 4);
});

test("a run on a worker that has not said it started ends with a message after 20 s; a started one waits", () => {
  const {runner, workers, shown} = runnerWithStandIns();
  runner.prepare();
  mock.timers.tick(60000);
  runner.run(PICKED, ["*.*"]);
  mock.timers.tick(19999);
  assert.deepEqual(shown, []);
  mock.timers.tick(1);
  assert.equal(shown.length, 1);
  assert.match(shown[0][1], /the converter's worker did not start/);
  assert.ok(workers[0].terminated);
  runner.run(PICKED, ["*.*"]);
  workers[1].say({type: "started"});
  mock.timers.tick(60000);
  assert.equal(shown.length, 1);
});

test("a run whose message cannot be sent ends with the reason", () => {
  const {runner, workers, shown} = runnerWithStandIns();
  runner.prepare();
  workers[0].postMessage = () => {
    throw new DOMException("File could not be cloned", "DataCloneError");
  };
  runner.run(PICKED, ["*.*"]);
  assert.deepEqual(shown, [["failed", "File could not be cloned"]]);
  assert.ok(workers[0].terminated);
});

test("a bank run goes to the same worker as krivelan-bank and is shown by its own show, its failure too", () => {
  const {runner, workers, shown} = runnerWithStandIns();
  const bankShown = [];
  const bankShow = {
    console: (ops) => bankShown.push(["console", ops]),
    progress: () => {},
    done: (outputs) => bankShown.push(["done", outputs.map(({name}) => name)]),
    failed: (message) => bankShown.push(["failed", message]),
  };
  runner.run(PICKED, ["*.*"]);
  const [worker] = workers;
  worker.say({run: runsOf(worker)[0].run, type: "done", outputs: [{name: "A.XI"}]});
  runner.runBank(PICKED, ["KRIVELAN.XM", "*.XI"], bankShow);
  const {run} = runsOf(worker)[1];
  assert.deepEqual(runsOf(worker)[1], {type: "run", run, files: [], folders: [], args: ["KRIVELAN.XM", "*.XI"],
                                    program: "krivelan-bank"});
  worker.say({run, type: "console", ops: [["clear"]]});
  worker.say({run, type: "done", outputs: [{name: "KRIVELAN.XM"}]});
  runner.runBank(PICKED, ["KRIVELAN.XM", "*.XI"], bankShow);
  worker.say({run: runsOf(worker)[2].run, type: "failed", message: "krivelan-bank could not be loaded"});
  assert.ok(worker.terminated);
  runner.run(PICKED, ["*.*"]);
  workers[1].say({run: runsOf(workers[1])[0].run, type: "done", outputs: []});
  assert.deepEqual(shown, [["done", ["A.XI"]], ["done", []]]);
  assert.deepEqual(bankShown, [["console", [["clear"]]], ["done", ["KRIVELAN.XM"]],
                               ["failed", "krivelan-bank could not be loaded"]]);
  assert.equal(runsOf(workers[1])[0].program, undefined);
});

test("the picked files go to a worker once, before its first run on them, and a bank run brings its own", () => {
  const {runner, workers, shown} = runnerWithStandIns();
  const picked = {files: [{file: "A", path: "A.WAV"}], folders: ["SUB"]};
  const given = {type: "pick", files: picked.files, folders: ["SUB"]};
  runner.give(picked);
  runner.give(picked);
  assert.deepEqual(workers.map((worker) => worker.sent), [[given]], "given when picked, to the one worker started");
  runner.run(picked, ["*.*"]);
  runner.runBank({files: [{file: "X", path: "A.XI"}], folders: []}, ["KRIVELAN.XM", "*.XI"], {failed() {}});
  runner.run(picked, ["*.WAV"]);
  assert.deepEqual(workers[0].sent.map(({type, program}) => program ?? type), ["pick", "run", "krivelan-bank", "run"]);
  assert.deepEqual(workers[0].sent[0], given);
  workers[0].say({run: runsOf(workers[0])[2].run, type: "failed", message: "the file reader stopped"});
  runner.run(picked, ["*.*"]);
  assert.deepEqual(workers[1].sent.map(({type}) => type), ["pick", "run"], "a new worker is given them again");
  assert.deepEqual(workers[1].sent[0], given);
  assert.deepEqual(shown, [["failed", "the file reader stopped"]]);
});

test("the form's options give krivelan-pack's command line and make it run, the percentage when given", () => {
  const cases = [
    [{pattern: "*.*", percent: "5"}, {args: ["*.*", "5"], pack: false}],
    [{pattern: "*.wav", percent: "  "}, {args: ["*.wav"], pack: false}],
    [{pattern: "*.*", percent: " -1 ", repair: true}, {args: ["*.*", "-1"], pack: true}],
    [{pattern: "*.*", percent: "", stored: true}, {args: ["--stored", "*.*"], pack: true}],
    [{pattern: "P*", percent: "3", instruments: true}, {args: ["--instruments", "P*", "3"], pack: true}],
    [{pattern: "*.*", percent: "", repair: true, stored: true, instruments: true},
     {args: ["--stored", "--instruments", "*.*"], pack: true}],
  ];
  for (const [form, expected] of cases) assert.deepEqual(conversionOf(form), expected, JSON.stringify(form));
});
