// Lets Node's test runner import the page's saving.js from the source tree:
// it imports fflate.js, which the web build puts beside it from npm. The
// tests take the same fflate as "fflate". Given to node before the tests;
// the web build comes first (KRIVELAN_WEB_BUILD, build-web unless set):
//   node --import ./tests/platform/web/fflate_from_build.mjs --test tests/platform/web/
import {register} from "node:module";
import {isMainThread} from "node:worker_threads";
import {pathToFileURL} from "node:url";

// Loaded once more as the hooks, on the loader's own thread.
if (isMainThread) register(import.meta.url);

const build = process.env.KRIVELAN_WEB_BUILD ?? new URL("../../../build-web", import.meta.url).pathname;
const fflate = pathToFileURL(`${build}/src/page/npm/node_modules/fflate/esm/browser.js`).href;

export async function resolve(specifier, context, next) {
  const fromSite = context.parentURL?.includes("/src/page/");
  const isFflate = specifier === "fflate" || (specifier === "./fflate.js" && fromSite);
  return next(isFflate ? fflate : specifier, context);
}
