// Makes the web edition into one HTML file that runs when opened from the
// disk: the page's modules (src/page) bundled into one inline script, the
// worker's with the browser's side of the platform (src/platform/web) into a
// text in it that the page makes into a Blob, with the reader worker's as a
// text and the programs' WebAssembly, from the site the build put together,
// as bytes in that; the site's style sheet and icon inline too, and no
// service worker or manifest. Its Content-Security-Policy admits the inline
// script and style sheet by their hashes, workers from Blobs and compiled
// WebAssembly, and nothing else: no file and no address can be loaded.
//   node bundle.mjs NPM_FOLDER SITE OUT.html LICENSE_TEXT...
// NPM_FOLDER holds esbuild; each LICENSE_TEXT is put into a comment on top.
import {createHash} from "node:crypto";
import {readFileSync, writeFileSync} from "node:fs";
import {createRequire} from "node:module";
import path from "node:path";

const [npmFolder, site, out, ...licences] = process.argv.slice(2);
const esbuild = createRequire(path.join(npmFolder, "package.json"))("esbuild");
const single = path.dirname(new URL(import.meta.url).pathname);
const page = path.dirname(single);
const platformSingle = path.join(page, "..", "platform", "web", "single");

// The one-file edition's stand-ins for the modules that load files (the
// page's worker_start.js and the platform's edition.js, imported by the
// others), the programs and fflate as the site holds them, the bundles of
// earlier steps as texts, and files of the site (the wasm files as bytes).
function standIns(texts) {
  const isStandIn = (importer) => path.basename(path.dirname(importer)) === "single";
  return {
    name: "krivelan-single",
    setup(build) {
      build.onResolve({filter: /(^|\/)worker_start\.js$/}, ({path: name, importer}) =>
        (isStandIn(importer) ? undefined : {path: path.join(single, path.basename(name))}));
      build.onResolve({filter: /(^|\/)edition\.js$/}, ({path: name, importer}) =>
        (isStandIn(importer) ? undefined : {path: path.join(platformSingle, path.basename(name))}));
      build.onResolve({filter: /^\.\/(krivelan(-pack|-bank)?)\.js$/}, ({path: name}) =>
        ({path: path.join(site, "worker", name)}));
      build.onResolve({filter: /^\.\/fflate\.js$/}, ({path: name}) => ({path: path.join(site, name)}));
      build.onResolve({filter: /^krivelan-single:site\//}, ({path: name}) =>
        ({path: path.join(site, name.slice("krivelan-single:site/".length))}));
      build.onResolve({filter: /^krivelan-single:(worker|reader)$/}, ({path: name}) =>
        ({path: name, namespace: "krivelan-single"}));
      build.onLoad({filter: /.*/, namespace: "krivelan-single"}, ({path: name}) =>
        ({contents: texts[name.slice("krivelan-single:".length)], loader: "text"}));
    },
  };
}

// The workers become classic scripts: Chromium starts no module worker from
// a Blob made by a page opened from the disk. Their import.meta.url, which
// only the programs' glue reads, is then the worker's own address.
async function bundled(entry, texts = {}) {
  const isPage = entry.endsWith("page.js");
  const result = await esbuild.build({
    entryPoints: [entry], bundle: true, write: false, format: isPage ? "esm" : "iife",
    define: isPage ? {} : {"import.meta.url": "self.location.href"}, minify: true, target: "es2022",
    logLevel: "warning", loader: {".wasm": "binary"}, plugins: [standIns(texts)],
  });
  return result.outputFiles[0].text;
}

// An inline script or style sheet ends at the first "</script" or "</style",
// and "<!--" changes how the rest is parsed.
function inlinable(text, what) {
  if (/<\/script|<\/style|<!--/i.test(text)) throw new Error(`${what} holds a sequence that would end it early`);
  return text;
}

const hash = (text) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;

const reader = await bundled(path.join(page, "..", "platform", "web", "worker", "reader.js"));
const worker = await bundled(path.join(page, "worker", "worker.js"), {reader});
const script = inlinable(await bundled(path.join(page, "page.js"), {worker}), "the page's script");
const style = inlinable(readFileSync(path.join(site, "style.css"), "utf8").trim(), "the style sheet");
const icon = `data:image/svg+xml;base64,${readFileSync(path.join(site, "icon.svg")).toString("base64")}`;

const policy = ["default-src 'none'", `script-src ${hash(script)} 'wasm-unsafe-eval'`, "worker-src blob:",
                `style-src ${hash(style)}`, "img-src data:", "base-uri 'none'", "form-action 'none'"].join("; ");

const notice = licences.map((file) => readFileSync(file, "utf8").trim()).join("\n\n");
if (notice.includes("-->")) throw new Error("a licence text would end its comment early");

// Each change must find what it changes: a page whose head changed shape
// fails the build instead of loading a file from the disk.
let html = readFileSync(path.join(site, "index.html"), "utf8");
const CHANGES = [
  [/^<!doctype html>\n/, () => `<!doctype html>\n<!--\n${notice}\n-->\n`],
  [/(<meta http-equiv="Content-Security-Policy"\s+content=")[^"]*(">)/, `$1${policy}$2`],
  [/<link rel="icon" href="icon.svg"/, `<link rel="icon" href="${icon}"`],
  [/<link rel="manifest"[^>]*>\n/, ""],
  [/<link rel="stylesheet" href="style.css">/, () => `<style>${style}</style>`],
  [/<script type="module" src="page.js"><\/script>/, () => `<script type="module">${script}</script>`],
  [/<script type="module" src="offline.js"><\/script>\n/, ""],
];
for (const [pattern, replacement] of CHANGES) {
  if (!pattern.test(html)) throw new Error(`index.html has no ${pattern}`);
  html = html.replace(pattern, replacement);
}
const left = /<(?:script|link)\b[^>]*\b(?:src|href)="(?!data:)[^"]*"/.exec(html);
if (left) throw new Error(`index.html still loads a file: ${left[0]}`);
writeFileSync(out, html);
