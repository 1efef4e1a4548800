// Starts Debian's Chromium or Firefox ESR, headless on a fresh profile, with
// downloads going straight into a folder: Chromium over the DevTools
// protocol, Firefox over WebDriver BiDi. Shared by the page's tests, the
// page's benchmark and its screenshot.
'use strict';

const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const CHROMIUM = '/usr/bin/chromium';
const FIREFOX = '/usr/bin/firefox-esr';

// Nothing that would reach out to the network or an update service.
const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--no-default-browser-check',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-quic',
  '--disable-domain-reliability',
  '--disable-breakpad',
  '--metrics-recording-only',
  '--password-store=basic',
];

function firefoxPrefs(downloadDir) {
  return {
    'browser.download.dir': downloadDir,
    'browser.download.folderList': 2,
    'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false,
    'browser.download.alwaysOpenPanel': false,
    'browser.download.manager.showWhenStarting': false,
    'browser.download.start_downloads_in_tmp_dir': false,
    'browser.helperApps.neverAsk.saveToDisk': 'text/html',
    'browser.shell.checkDefaultBrowser': false,
    'app.update.enabled': false,
    'datareporting.policy.dataSubmissionEnabled': false,
    'toolkit.telemetry.enabled': false,
    'network.captive-portal-service.enabled': false,
    'network.connectivity-service.enabled': false,
  };
}

// kind: "chromium" or "firefox". Returns { browser, page }, the page being
// the browser's first tab. options.minimumFontSize sets the browser's own
// preference for the smallest font it shows, in pixels.
async function launch(kind, profileDir, downloadDir, options = {}) {
  let browser;
  if (kind === 'chromium') {
    if (options.minimumFontSize) {
      fs.mkdirSync(path.join(profileDir, 'Default'), { recursive: true });
      fs.writeFileSync(path.join(profileDir, 'Default', 'Preferences'), JSON.stringify({
        webkit: { webprefs: { minimum_font_size: options.minimumFontSize } },
      }));
    }
    browser = await puppeteer.launch({
      browser: 'chrome',
      executablePath: CHROMIUM,
      headless: true,
      userDataDir: profileDir,
      args: [...CHROMIUM_ARGS, ...(options.args || [])],
      defaultViewport: options.viewport || null,
    });
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloadDir });
  } else if (kind === 'firefox') {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: FIREFOX,
      headless: true,
      userDataDir: profileDir,
      extraPrefsFirefox: {
        ...firefoxPrefs(downloadDir),
        ...(options.minimumFontSize ? { 'font.minimum-size.x-western': options.minimumFontSize } : {}),
      },
      defaultViewport: options.viewport || null,
    });
  } else {
    throw new Error(`unknown browser ${kind}`);
  }
  const pages = await browser.pages();
  const page = pages.length ? pages[0] : await browser.newPage();
  return { browser, page };
}

function fileUrl(file) {
  return 'file://' + path.resolve(file).split('/').map(encodeURIComponent).join('/');
}

// Runs in the page before its own script (page.evaluateOnNewDocument): keeps
// in window.velvaneScans the scans that each conversion's worker reports
// ("SSE2" or "plain"), and with hideSimd hides WebAssembly SIMD from the
// page, as a browser without it would.
function watchBuilds(hideSimd) {
  if (hideSimd) WebAssembly.validate = () => false;
  window.velvaneScans = [];
  const PageWorker = window.Worker;
  window.Worker = class extends PageWorker {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', ({ data }) => {
        if (data.scans) window.velvaneScans.push(data.scans);
      });
    }
  };
}

module.exports = { launch, fileUrl, watchBuilds };
