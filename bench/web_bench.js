// Measures the browser page in headless Chromium on a 50 MB hotlist (or
// MEGABYTES), against the browser's own floor measured in the same tab:
// reading the same file the same way, in the same blocks, in a worker and
// saving a Blob of the page's size, with no conversion. Both are timed
// alike, from the click to the saved file. Then the page's plain build,
// which browsers without WebAssembly SIMD run, in the same tab reopened with
// SIMD hidden from the page.
// velvane-convert on the same file is shown for information, and the tab's
// memory (its renderer process, where the worker runs) is taken from
// /proc: its peak during a conversion against its size when idle.
//
//   NODE_PATH=build/tests/web/node_modules node bench/web_bench.js PAGE VELVANE_CONVERT DATA_DIR [MEGABYTES]
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch, fileUrl, watchBuilds } = require('../tests/web/browsers');
const { writeHotlist } = require('../tests/web/generate_hotlist');

const kDefaultMegabytes = 50;
const kRounds = 5;
const kWriteSize = 120 * 1024; // the converter's largest write
const MB = 1e6;

// The floor: the page's own way of reading and saving (its worker's
// FileInput and PageOutput), without the converter. The file's blocks go to
// the page in writes of the converter's size, as far as the page's size.
const kFloorWorker = `${fs.readFileSync(path.join(__dirname, '../web/worker_io.js'), 'utf8')}
self.onmessage = async ({ data: { file, pageBytes } }) => {
  const input = new FileInput(file, file.size);
  const output = new PageOutput();
  const put = (bytes) => {
    for (let at = 0; at < bytes.length; at += ${kWriteSize}) output.write(bytes.subarray(at, at + ${kWriteSize}));
  };
  let written = 0;
  while (input.position < file.size) {
    if (!(await input.nextBlock())) throw new Error('short read');
    const take = Math.min(input.block.length, pageBytes - written);
    put(input.block.subarray(0, take));
    written += take;
  }
  if (written < pageBytes) put(new Uint8Array(pageBytes - written));
  postMessage(output.blob());
};`;

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Renderer processes under the browser, by their command lines.
function renderers(browserPid) {
  const found = [];
  const walk = (pid) => {
    let children = '';
    try {
      children = fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8');
    } catch (error) {
      return;
    }
    for (const child of children.split(/\s+/).filter(Boolean)) {
      try {
        const cmdline = fs.readFileSync(`/proc/${child}/cmdline`, 'utf8');
        if (cmdline.includes('--type=renderer') && !/--extension-process|webui/.test(cmdline)) found.push(Number(child));
      } catch (error) {
        // gone already
      }
      walk(child);
    }
  };
  walk(browserPid);
  return found;
}

function status(pid, field) {
  const match = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
  return match ? Number(match[1]) * 1024 : 0;
}

// Starts a new peak for each process (Linux: 5 in clear_refs resets VmHWM).
function resetPeaks(pids) {
  for (const pid of pids) fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
}

// The most that any of the processes grew above its size in idle.
function growth(pids, idle) {
  return Math.max(...pids.map((pid, i) => status(pid, 'VmHWM') - idle[i]));
}

// A minute is far more than any round takes: a page that never saves ends
// the benchmark rather than hanging it.
const kSaveWait = 60000;

async function savedFile(dir, name) {
  const file = path.join(dir, name);
  const start = Date.now();
  // Chromium writes a .crdownload file and renames it once complete.
  for (;;) {
    if (fs.existsSync(file)) return file;
    if (Date.now() - start > kSaveWait) {
      throw new Error(`no ${name} saved after ${kSaveWait / 1000} s; the downloads hold [${fs.readdirSync(dir).join(', ')}]`);
    }
    await sleep(2);
  }
}

async function builds(page) {
  return page.evaluate(() => [...new Set(window.velvaneScans)].join(', '));
}

// Opens the page in the tab with the hotlist chosen, to be saved as
// converted.html; returns what undoes hideSimd.
async function openPage(page, pagePath, input, hideSimd) {
  const watching = await page.evaluateOnNewDocument(watchBuilds, hideSimd);
  await page.goto(fileUrl(pagePath), { waitUntil: 'load' });
  await (await page.$('#input-file')).uploadFile(input);
  await page.waitForFunction(() => document.querySelector('#input-name').textContent !== '---');
  await page.$eval('#output-name', (field) => { field.value = 'converted.html'; });
  return () => page.removeScriptToEvaluateOnNewDocument(watching.identifier);
}

// Converts in the page and checks the saved file against velvane-convert's;
// returns the seconds from the click to the saved file.
async function convertOnce(page, downloads, expected) {
  const start = process.hrtime.bigint();
  await page.click('#convert-button');
  const file = await savedFile(downloads, 'converted.html');
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  await sleep(200);
  if (!fs.readFileSync(file).equals(fs.readFileSync(expected))) throw new Error('the page saved other bytes than velvane-convert wrote');
  fs.rmSync(file);
  return seconds;
}

async function main() {
  const [pagePath, converter, dataDir, megabytes = String(kDefaultMegabytes)] = process.argv.slice(2);
  if (!dataDir || !(Number(megabytes) > 0)) {
    console.error('usage: web_bench.js PAGE VELVANE_CONVERT DATA_DIR [MEGABYTES]');
    process.exit(2);
  }
  fs.mkdirSync(dataDir, { recursive: true });
  const input = path.join(dataDir, 'web-bench.adr');
  writeHotlist(input, Number(megabytes) * MB);
  const inputBytes = fs.statSync(input).size;
  const expected = path.join(dataDir, 'web-bench.html');

  const nativeTimes = [];
  for (let i = 0; i < kRounds; ++i) {
    const start = process.hrtime.bigint();
    execFileSync(converter, [input, expected]);
    nativeTimes.push(Number(process.hrtime.bigint() - start) / 1e9);
  }
  const pageBytes = fs.statSync(expected).size;

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velvane-web-bench-'));
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  const { browser, page } = await launch('chromium', path.join(work, 'profile'), downloads);
  try {
    const stopWatching = await openPage(page, pagePath, input, false);
    // The floor's controls: a file input of its own and a button to click.
    await page.evaluate((source) => {
      const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
      const input = document.createElement('input');
      input.type = 'file';
      input.id = 'floor-file';
      input.hidden = true;
      const button = document.createElement('button');
      button.id = 'floor-button';
      button.textContent = 'floor';
      // Like the page, each run takes a worker started ahead and starts the next.
      let worker = new Worker(url);
      button.addEventListener('click', () => {
        worker.onmessage = ({ data }) => {
          worker.terminate();
          worker = new Worker(url);
          const link = document.createElement('a');
          link.href = URL.createObjectURL(data);
          link.download = 'floor.html';
          link.click();
        };
        worker.postMessage({ file: input.files[0], pageBytes: Number(button.dataset.bytes) });
      });
      document.body.append(input, button);
    }, kFloorWorker);
    await (await page.$('#floor-file')).uploadFile(input);
    await page.$eval('#floor-button', (button, bytes) => { button.dataset.bytes = String(bytes); }, pageBytes);

    const tab = renderers(browser.process().pid);
    const browserPid = browser.process().pid;
    await sleep(1000);
    const idle = tab.map((pid) => status(pid, 'VmRSS'));

    const pageTimes = [];
    const plainTimes = [];
    const floorTimes = [];
    const peaks = [];
    const floorPeaks = [];
    const browserPeaks = [];
    for (let i = 0; i < kRounds; ++i) {
      await sleep(300);
      const browserBefore = status(browserPid, 'VmRSS');
      resetPeaks([...tab, browserPid]);
      pageTimes.push(await convertOnce(page, downloads, expected));
      peaks.push(growth(tab, idle));
      browserPeaks.push(status(browserPid, 'VmHWM') - browserBefore);

      await sleep(300);
      resetPeaks(tab);
      const start = process.hrtime.bigint();
      await page.click('#floor-button');
      const file = await savedFile(downloads, 'floor.html');
      floorTimes.push(Number(process.hrtime.bigint() - start) / 1e9);
      floorPeaks.push(growth(tab, idle));
      await sleep(200);
      fs.rmSync(file);
    }
    const simdBuilds = await builds(page);

    await stopWatching();
    await openPage(page, pagePath, input, true);
    for (let i = 0; i < kRounds; ++i) {
      await sleep(300);
      plainTimes.push(await convertOnce(page, downloads, expected));
    }
    const plainBuilds = await builds(page);
    if (plainBuilds !== 'plain') throw new Error(`with SIMD hidden the page converted with ${plainBuilds}`);

    const pageTime = median(pageTimes);
    const plainTime = median(plainTimes);
    const floorTime = median(floorTimes);
    const nativeTime = median(nativeTimes);
    const peak = Math.max(...peaks);
    const idleTab = Math.max(...idle);
    const floorPeak = Math.max(...floorPeaks);
    const browserPeak = Math.max(...browserPeaks);
    const show = (seconds) => `${seconds.toFixed(3)} s (${(inputBytes / MB / seconds).toFixed(0)} MB/s)`;
    console.log(`web benchmark: ${(inputBytes / MB).toFixed(1)} MB hotlist, ${(pageBytes / MB).toFixed(1)} MB page, ` +
      `headless Chromium ${(await browser.version()).replace(/^.*\//, '')}, median of ${kRounds}`);
    console.log(`  page, Convert to saved file:      ${show(pageTime)}, scans ${simdBuilds}`);
    console.log(`  browser floor (read + save Blob): ${show(floorTime)}`);
    console.log(`  page / floor:                     ${(pageTime / floorTime).toFixed(2)} (target at most 1.1)`);
    console.log(`  plain build, without SIMD:        ${show(plainTime)}; / floor ${(plainTime / floorTime).toFixed(2)}`);
    console.log(`  velvane-convert, for information: ${show(nativeTime)}; floor / native ${(floorTime / nativeTime).toFixed(1)}`);
    console.log(`  tab memory: idle ${(idleTab / MB).toFixed(0)} MB, peak while converting ${((idleTab + peak) / MB).toFixed(0)} MB, ` +
      `${(peak / MB).toFixed(0)} MB above idle (target at most 64); the floor ${(floorPeak / MB).toFixed(0)} MB above idle`);
    console.log(`  browser process, which holds the saved page: ${(browserPeak / MB).toFixed(0)} MB more during a conversion`);
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
