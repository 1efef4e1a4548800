// Takes the README's picture of the browser page: headless Chromium opens
// the page from file://, a hotlist is chosen, and the panel is saved as PNG.
//
//   NODE_PATH=build/tests/web/node_modules node scripts/web-screenshot.js PAGE OUTPUT.png [dark]
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch, fileUrl } = require('../tests/web/browsers');

async function main() {
  const [page, output, scheme = 'light'] = process.argv.slice(2);
  if (!output) {
    console.error('usage: web-screenshot.js PAGE OUTPUT.png [light|dark]');
    process.exit(2);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velvane-shot-'));
  const { browser, page: tab } = await launch('chromium', path.join(work, 'profile'), work,
    { viewport: { width: 600, height: 220 } });
  try {
    await tab.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    await tab.goto(fileUrl(page), { waitUntil: 'load' });
    const hotlist = path.join(work, 'bookmarks.adr');
    fs.writeFileSync(hotlist, '#URL\n\tNAME=Example\n\tURL=https://example.com/\n');
    await (await tab.$('#input-file')).uploadFile(hotlist);
    await tab.waitForFunction(() => document.querySelector('#input-name').textContent === 'bookmarks.adr');
    await tab.evaluate(() => document.activeElement.blur());
    await tab.screenshot({ path: output });
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
