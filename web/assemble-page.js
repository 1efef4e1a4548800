// Puts the page together as one file: the template with its style, its
// script, and the worker's script, which carries the compiled converter's
// JavaScript, its two builds' WebAssembly (with and without SIMD) as base64,
// and the worker's own two scripts. The Content-Security-Policy allows
// exactly these inline parts and nothing from anywhere else.
//
//   node assemble-page.js TEMPLATE STYLE SCRIPT WORKER_IO WORKER CORE_JS CORE_WASM SIMD_CORE_JS SIMD_CORE_WASM VERSION OUTPUT
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const [template, style, script, workerIo, worker, coreJs, coreWasm, simdCoreJs, simdCoreWasm, version, output] =
  process.argv.slice(2);
if (!output) {
  console.error('usage: assemble-page.js TEMPLATE STYLE SCRIPT WORKER_IO WORKER CORE_JS CORE_WASM SIMD_CORE_JS SIMD_CORE_WASM VERSION OUTPUT');
  process.exit(2);
}

const read = (file) => fs.readFileSync(file, 'utf8');
const hash = (text) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;
const base64 = (file) => fs.readFileSync(file).toString('base64');

// The page carries one copy of the JavaScript that emscripten writes beside
// each build's WebAssembly, which differ only in the name of the file they
// would fetch: the worker hands them the WebAssembly itself.
const coreText = read(coreJs);
if (read(simdCoreJs).split(path.basename(simdCoreWasm)).join(path.basename(coreWasm)) !== coreText) {
  console.error('assemble-page.js: the two builds of the converter need JavaScript of their own');
  process.exit(1);
}

const styleText = read(style);
const scriptText = read(script);
const workerText = [
  coreText,
  `const velvaneCoreWasm = '${base64(coreWasm)}';`,
  `const velvaneSimdCoreWasm = '${base64(simdCoreWasm)}';`,
  read(workerIo),
  read(worker),
].join('\n');

for (const [name, text] of [['style', styleText], ['script', scriptText], ['worker', workerText]]) {
  if (/<\/(script|style)/i.test(text)) {
    console.error(`assemble-page.js: the ${name} text would end its element early`);
    process.exit(1);
  }
}

const policy = [
  "default-src 'none'",
  `script-src ${hash(scriptText)} 'wasm-unsafe-eval'`,
  'worker-src blob:',
  `style-src ${hash(styleText)}`,
  'img-src data:',
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

const parts = { '@CSP@': policy, '@VERSION@': version, '@STYLE@': styleText, '@SCRIPT@': scriptText, '@WORKER@': workerText };
let page = read(template);
for (const [marker, text] of Object.entries(parts)) {
  if (!page.includes(marker)) {
    console.error(`assemble-page.js: the template has no ${marker}`);
    process.exit(1);
  }
  page = page.split(marker).join(text);
}
fs.writeFileSync(output, page);
