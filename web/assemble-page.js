// Puts the page together as one file: the template with its style, its
// script, and the worker's script, which carries the compiled converter, its
// WebAssembly as base64, and the worker's own two scripts. The Content-Security-Policy allows exactly these
// inline parts and nothing from anywhere else.
//
//   node assemble-page.js TEMPLATE STYLE SCRIPT WORKER_IO WORKER CORE_JS CORE_WASM VERSION OUTPUT
'use strict';

const crypto = require('crypto');
const fs = require('fs');

const [template, style, script, workerIo, worker, coreJs, coreWasm, version, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: assemble-page.js TEMPLATE STYLE SCRIPT WORKER_IO WORKER CORE_JS CORE_WASM VERSION OUTPUT');
  process.exit(2);
}

const read = (file) => fs.readFileSync(file, 'utf8');
const hash = (text) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;

const styleText = read(style);
const scriptText = read(script);
const workerText = [
  read(coreJs),
  `const velvaneCoreWasm = '${fs.readFileSync(coreWasm).toString('base64')}';`,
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
