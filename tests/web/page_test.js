// The browser page in a real browser, loaded from file:// the way a user
// opens it: every hotlist of the table is chosen in the page, converted with
// Convert, and the page that the browser saves must equal, byte for byte,
// the one velvane-convert writes: from the build with WebAssembly SIMD that
// both browsers load, and from the plain build, with SIMD hidden from the
// page. Then the messages, the output name, the keyboard, a read failing
// part-way, and Cancel; axe-core's rules in each state of the page, and its
// layout under a large minimum font size.
//
//   node page_test.js chromium|firefox PAGE VELVANE_CONVERT
//
// Any request for other than a file:, data: or blob: URL fails the run, and
// so does any report of the page's Content-Security-Policy. Files go to a
// fresh temporary folder, removed unless a check failed.
'use strict';

const assert = require('assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch, fileUrl, watchBuilds } = require('./browsers');
const { writeHotlist } = require('./generate_hotlist');

const [kind, pagePath, converter, writeEncoded] = process.argv.slice(2);
if (!writeEncoded || !['chromium', 'firefox'].includes(kind)) {
  console.error('usage: page_test.js chromium|firefox PAGE VELVANE_CONVERT WRITE_ENCODED_HOTLISTS');
  process.exit(2);
}

// Bounds on every wait, far above what a healthy run needs.
const kWait = 60000;

const MiB = 1 << 20;

// Hotlists as bytes (latin1 keeps every byte as it is).
const kCases = [
  ['worked example', 'a line of free text\n\n#FOLDER\n\tNAME=News\n#URL\n\tNAME=Example\n\tURL=page1.html\n-\n#URL\n\tNAME=Top\n\tURL=page2.html'],
  ['empty input', ''],
  ['no records', 'just text\nand more\n\n'],
  ['CR LF line ends', '#FOLDER\r\n\tNAME=A\r\n#URL\r\n\tNAME=B\r\n\tURL=u\r\n-\r\n'],
  ['CR dropped anywhere', '#U\rRL\r\n\r\tNA\rME=a\rb\r\n\tURL=x\r\r\n'],
  ['0x1A ends the input', '#URL\n\tNAME=a\x1Ab\n#URL\n\tNAME=c\n'],
  ['NUL cuts a field', '#URL\n\tNAME=ab\0cd\n\tURL=u\0\n'],
  ['NUL first skips the line', '#URL\n\0#FOLDER\n\0-\n'],
  ['fields skip exactly one byte of any kind', ' NAME=space\n#URL\n\t\tNAME=two tabs\nNAME=none\nxURL=any byte\n#URL\n'],
  ['last field wins and values carry over', '#URL\n\tNAME=a\n\tNAME=b\n\tURL=1\n#URL\n\tURL=2\n#FOLDER\n'],
  ['escaping of names and URLs', '#FOLDER\n\tNAME=a&b<c>d"e\n#URL\n\tURL=x" onclick="y&z\n\tNAME=<i>\'\n'],
  ['bytes that are not UTF-8 are decoded', '#URL\n\tNAME=\xff\xfe caf\xc3\xa9\n'],
  ['unclosed folders stay open', '#FOLDER\n\tNAME=a\n#FOLDER\n\tNAME=b\n'],
  ['two folder ends', '#FOLDER\n\tNAME=a\n#FOLDER\n\tNAME=b\n#URL\n\tNAME=c\n\tURL=d\n-\n-\n#URL\n'],
  ['a value longer than a read block',
    '#FOLDER\n\tNAME=Long\n#URL\n\tNAME=' + 'n&'.repeat(3 * MiB) + '\r\n\tURL=https://example.com/' + 'p'.repeat(MiB + 7) + '\n-\n'],
];

const caseFileName = (title) => title.replace(/[^A-Za-z0-9]+/g, '-') + '.hotlist';

let passed = 0;
let failed = 0;

async function check(title, body) {
  const start = Date.now();
  try {
    await body();
    passed += 1;
    console.log(`ok - ${kind}: ${title} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
  } catch (error) {
    failed += 1;
    console.log(`not ok - ${kind}: ${title}\n  ${String(error.stack || error).split('\n').join('\n  ')}`);
  }
}

// Polls test until it gives a true value, and returns that. Fails after
// timeout saying what it waited for and, from seen, what it found instead.
async function waitFor(what, test, seen = async () => 'not yet', timeout = kWait) {
  const start = Date.now();
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() - start > timeout) {
      throw new Error(`${what}; ${await seen()} after ${timeout / 1000} s`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), `velvane-web-${kind}-`));
  const dirs = {};
  for (const name of ['hotlists', 'expected', 'downloads', 'profile', 'large-font-profile']) {
    dirs[name] = path.join(work, name);
    fs.mkdirSync(dirs[name]);
  }
  return run(dirs).then(
    () => {
      console.log(`${kind}: ${passed} passed, ${failed} failed`);
      if (failed === 0) fs.rmSync(work, { recursive: true, force: true });
      else console.log(`${kind}: files kept in ${work}`);
      process.exitCode = failed === 0 ? 0 : 1;
    },
    (error) => {
      console.log(`${kind}: ${error.stack || error}\n${kind}: files kept in ${work}`);
      process.exitCode = 1;
    });
}

async function run(dirs) {
  const hotlist = (name, bytes) => {
    const file = path.join(dirs.hotlists, name);
    if (bytes !== undefined) fs.writeFileSync(file, Buffer.from(bytes, 'latin1'));
    return file;
  };
  const expectedPage = (file, options = []) => {
    const out = path.join(dirs.expected, path.basename(file) + '.html');
    execFileSync(converter, [...options, file, out]);
    return fs.readFileSync(out);
  };
  const downloads = () => fs.readdirSync(dirs.downloads);
  const sized = (name) => {
    try {
      return `${name} (${fs.statSync(path.join(dirs.downloads, name)).size} bytes)`;
    } catch {
      return `${name} (gone)`;
    }
  };

  const { browser, page } = await launch(kind, dirs.profile, dirs.downloads);
  // Headless, the page never has the window's focus, and no element in it
  // would match :focus; a person's page has. Only Chromium can be told so.
  if (kind === 'chromium') await page.emulateFocusedPage(true);
  const outside = [];
  page.on('request', (request) => {
    if (!/^(file|data|blob):/.test(request.url())) outside.push(request.url());
  });
  await page.evaluateOnNewDocument(() => {
    window.velvaneViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.velvaneViolations.push(`${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  // The scans of each conversion's build, as its worker reports them.
  await page.evaluateOnNewDocument(watchBuilds, false);
  // Each build's scans once, for the conversions since the page was opened.
  const scansSinceOpened = () => page.evaluate(() => [...new Set(window.velvaneScans)]);

  const open = async () => {
    await page.goto(fileUrl(pagePath), { waitUntil: 'load' });
    await page.waitForSelector('#input-button');
  };
  const messageShown = () => page.$eval('#message', (dialog) => dialog.open);
  const progressShown = () => page.$eval('#progress', (dialog) => dialog.open);
  const message = async () => {
    await waitFor('a message', messageShown,
      async () => `no message, the progress window ${(await progressShown()) ? 'open' : 'closed'}`);
    return page.$eval('#message-text', (p) => p.textContent);
  };
  const messageClosed = () => waitFor('the message closed', async () => !(await messageShown()),
    async () => `still open: "${await page.$eval('#message-text', (p) => p.textContent)}"`);
  const closeMessage = async () => {
    await page.click('#message-ok');
    await messageClosed();
  };
  const shownName = () => page.$eval('#input-name', (span) => span.textContent);
  const waitForName = (name, how) => waitFor(`"${name}" shown as the input ${how}`,
    async () => (await shownName()) === name, async () => `"${await shownName()}" shown`);
  const choose = async (file) => {
    const input = await page.$('#input-file');
    await input.uploadFile(file);
    await waitForName(path.basename(file), 'once chosen');
  };
  const focused = () => page.evaluate(() => document.activeElement.id);
  // What axe-core finds against its rules in the page as it is now: "rule:
  // element, ..." for each rule broken.
  const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  const axeViolations = async () => {
    if (!(await page.evaluate(() => typeof window.axe !== 'undefined'))) await page.evaluate(axeSource);
    return page.evaluate(async () => {
      const results = await window.axe.run(document, { resultTypes: ['violations'] });
      return results.violations.map((rule) => `${rule.id}: ${rule.nodes.map((node) => node.target.join(' ')).join(', ')}`);
    });
  };
  const statusText = () => page.$eval('#status', (line) => line.textContent);
  const waitForFocus = (id, after) => waitFor(`focus on #${id} after ${after}`,
    async () => (await focused()) === id, async () => `focus on #${await focused()}`);
  const setOutputName = async (name) => {
    await page.$eval('#output-name', (field, value) => { field.value = value; }, name);
  };
  // The one file that Convert saved, once the browser has finished it. Both
  // browsers write the page into a file of another name (.crdownload, .part)
  // beside an empty placeholder of its own name, which the finished page
  // replaces; no page is empty.
  const savedPage = async (name) => {
    const file = path.join(dirs.downloads, name);
    await waitFor(`the download of ${name} alone, complete`, () => {
      const files = downloads();
      return files.length === 1 && files[0] === name && fs.statSync(file).size > 0;
    }, async () => `the downloads hold [${downloads().map(sized).join(', ')}]`);
    const bytes = fs.readFileSync(file);
    fs.rmSync(file);
    return bytes;
  };
  const convertAndCompare = async (file, name = path.parse(file).name + '.html') => {
    const expected = expectedPage(file);
    await choose(file);
    assert.strictEqual(await page.$eval('#output-name', (field) => field.value), path.parse(file).name + '.html');
    if (name !== path.parse(file).name + '.html') await setOutputName(name);
    await page.click('#convert-button');
    const saved = await savedPage(name);
    assert.ok(saved.equals(expected), `${name}: ${saved.length} bytes saved, ${expected.length} expected, first difference at ${firstDifference(saved, expected)}`);
    assert.strictEqual(await messageShown(), false, 'a success shows no message');
  };

  try {
    await open();

    await check('the page opens with the window\'s controls and focus on Input File', async () => {
      const texts = await page.evaluate(() => ({
        input: document.querySelector('#input-button').textContent,
        name: document.querySelector('#input-name').textContent,
        output: document.querySelector('#output-label').textContent,
        convert: document.querySelector('#convert-button').textContent,
        help: document.querySelector('#help-button').textContent,
        focus: document.activeElement.id,
      }));
      assert.deepStrictEqual(texts, {
        input: 'Input File', name: '---', output: 'Output File', convert: 'Convert', help: '(C)', focus: 'input-button',
      });
      if (kind === 'chromium') {
        const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
        assert.strictEqual(ring, 'solid', 'the first focus shows its ring');
      }
    });

    // Firefox driven over WebDriver BiDi delivers Return and Space to a
    // focused button without the button's activation (a plain page with one
    // button shows the same), so only Chromium presses buttons by keyboard.
    const keys = kind === 'chromium';
    const press = async (selector) => {
      if (!keys) return page.click(selector);
      await page.focus(selector);
      await page.keyboard.press(selector === '#help-button' ? ' ' : 'Enter');
    };
    const pressOk = async () => {
      if (keys) await page.keyboard.press(' ');
      else await page.click('#message-ok');
      await messageClosed();
    };

    await check('Convert with no input chosen says "Can not open input file"', async () => {
      await press('#convert-button');
      assert.strictEqual(await message(), 'Can not open input file');
      assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'message-ok');
      await pressOk();
      assert.deepStrictEqual(downloads(), []);
    });

    await check('Tab moves through Input File, Encoding, Output File, Convert and (C), which shows the credit line', async () => {
      await page.focus('#input-button');
      let from = 'input-button';
      for (const next of ['input-encoding', 'output-name', 'convert-button', 'help-button']) {
        await page.keyboard.press('Tab');
        await waitForFocus(next, `Tab from #${from}`);
        from = next;
      }
      await press('#help-button');
      assert.match(await message(), /^Velvane \d+\.\d+\.\d+ turns hotlist files into bookmark pages\. \(C\) The Velvane developers$/);
      await pressOk();
    });

    await check('Input File opens the file chooser, and the name chosen there is shown', async () => {
      const file = hotlist('chooser test.hotlist', '#URL\n\tNAME=chosen\n\tURL=u\n');
      const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: kWait }), page.click('#input-button')]);
      await chooser.accept([file]);
      await waitForName('chooser test.hotlist', 'once chosen in the file chooser');
      assert.strictEqual(await page.$eval('#output-name', (field) => field.value), 'chooser test.html');
    });

    if (kind === 'chromium') {
      await check('a file dropped on the page is chosen', async () => {
        const file = hotlist('dropped.hotlist', '#URL\n\tNAME=dropped\n\tURL=u\n');
        const session = await page.createCDPSession();
        const data = { items: [], files: [file], dragOperationsMask: 1 };
        for (const type of ['dragEnter', 'dragOver', 'drop']) {
          await session.send('Input.dispatchDragEvent', { type, x: 20, y: 20, data });
        }
        await waitForName('dropped.hotlist', 'once dropped');
        assert.strictEqual(await page.$eval('#output-name', (field) => field.value), 'dropped.html');
        await session.detach();
      });
    }

    for (const [title, bytes] of kCases) {
      await check(`same bytes as velvane-convert: ${title}`, async () => {
        await convertAndCompare(hotlist(caseFileName(title), bytes));
      });
    }

    // Each language in each of its encodings, made from Unicode text.
    const encoded = path.join(dirs.hotlists, 'encoded');
    fs.mkdirSync(encoded);
    execFileSync(writeEncoded, [encoded]);
    for (const name of fs.readdirSync(encoded).filter((file) => !file.endsWith('.utf8.hotlist')).sort()) {
      await check(`names come out right from ${name}, with Automatic`, async () => {
        const file = path.join(encoded, name);
        const utf8 = expectedPage(path.join(encoded, name.replace(/\.[^.]+\.hotlist$/, '.utf8.hotlist')));
        assert.ok(expectedPage(file).equals(utf8), 'velvane-convert gives the page of the UTF-8 hotlist');
        await convertAndCompare(file);
      });
    }

    // The converter's decoders against the browser's own: every byte of
    // every single-byte encoding, and every two-byte sequence of each CJK
    // one (so every pointer of its index), each followed by a space.
    await check('each encoding decodes each byte and pointer as the browser\'s TextDecoder does', async () => {
      const singleByte = ['ibm866', 'iso-8859-2', 'iso-8859-3', 'iso-8859-4', 'iso-8859-5', 'iso-8859-6', 'iso-8859-7',
        'iso-8859-8', 'iso-8859-10', 'iso-8859-13', 'iso-8859-14', 'iso-8859-15', 'iso-8859-16', 'koi8-r', 'koi8-u',
        'macintosh', 'windows-874', 'windows-1250', 'windows-1251', 'windows-1252', 'windows-1253', 'windows-1254',
        'windows-1255', 'windows-1256', 'windows-1257', 'windows-1258', 'x-mac-cyrillic'];
      const sequences = (label) => {
        const all = [];
        if (singleByte.includes(label)) {
          for (let byte = 0x80; byte <= 0xFF; ++byte) all.push([byte]);
          return all;
        }
        for (let lead = 0x81; lead <= 0xFE; ++lead) for (let trail = 0x40; trail <= 0xFE; ++trail) all.push([lead, trail]);
        if (label === 'euc-jp') {
          for (let lead = 0xA1; lead <= 0xFE; ++lead) for (let trail = 0xA1; trail <= 0xFE; ++trail) all.push([0x8F, lead, trail]);
        }
        if (label === 'gb18030') {
          for (let a = 0x81; a <= 0x84; ++a) for (let b = 0x30; b <= 0x39; ++b) for (let c = 0x81; c <= 0xFE; ++c) {
            for (let d = 0x30; d <= 0x39; ++d) all.push([a, b, c, d]);
          }
          all.push([0x90, 0x30, 0x81, 0x30], [0xE3, 0x32, 0x9A, 0x35], [0xE3, 0x32, 0x9A, 0x36]);
        }
        return all;
      };
      // Where Chromium's own decoders leave the standard, which Firefox's
      // and the converter's follow: Big5's four pairs that decode to two
      // code points, and EUC-JP's first pointer.
      const chromiumOwn = kind === 'chromium' ? ['big5 88 62', 'big5 88 64', 'big5 88 A3', 'big5 88 A5', 'euc-jp A1 A1'] : [];
      const unescape = (text) => text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
      const wrong = [];
      for (const label of [...singleByte, 'gbk', 'gb18030', 'big5', 'euc-jp', 'shift_jis', 'euc-kr']) {
        const all = sequences(label);
        const bytes = all.flatMap((sequence) => [...sequence, 0x20]);
        const file = path.join(dirs.hotlists, `every-sequence.${label}.hotlist`);
        fs.writeFileSync(file, Buffer.concat([Buffer.from('#URL\n\tNAME='), Buffer.from(bytes), Buffer.from('\n')]));
        const converted = expectedPage(file, [`--input-encoding=${label}`]).toString('utf8');
        const ours = unescape(converted.match(/<A HREF="">(.*)<\/A>/s)[1]).split(' ');
        const theirs = (await page.evaluate((name, input) => new TextDecoder(name).decode(new Uint8Array(input)), label, bytes))
          .split(' ');
        assert.strictEqual(ours.length, theirs.length, `${label}: as many sequences`);
        for (let i = 0; i < ours.length; ++i) {
          if (ours[i] === theirs[i]) continue;
          const hex = all[i].map((byte) => byte.toString(16).toUpperCase()).join(' ');
          if (chromiumOwn.includes(`${label} ${hex}`)) continue;
          wrong.push(`${label} ${hex}: ${JSON.stringify(ours[i])}, the browser ${JSON.stringify(theirs[i])}`);
        }
      }
      assert.deepStrictEqual(wrong, []);
    });

    if (kind === 'chromium') {
      // A name that reads as well in Czech (ţ) as in Turkish (ş): the
      // browser's language decides, as LANG does for velvane-convert.
      await check('Automatic takes the encoding of the browser\'s language where the names cannot tell', async () => {
        const file = hotlist('ambiguous.hotlist', '#URL\n\tNAME=Li\xFEa\n\tURL=https://example.com/\n');
        const session = await page.createCDPSession();
        const pages = [];
        try {
          for (const [locale, lang] of [['cs-CZ', 'cs_CZ.UTF-8'], ['tr-TR', 'tr_TR.UTF-8']]) {
            await session.send('Emulation.setUserAgentOverride', { userAgent: await browser.userAgent(), acceptLanguage: locale });
            const out = path.join(dirs.expected, `ambiguous.${locale}.html`);
            execFileSync(converter, [file, out], { env: { LANG: lang } });
            const expected = fs.readFileSync(out);
            await choose(file);
            await page.click('#convert-button');
            const saved = await savedPage('ambiguous.html');
            assert.ok(saved.equals(expected), `${locale}: first difference at ${firstDifference(saved, expected)}`);
            pages.push(saved);
          }
          assert.ok(!pages[0].equals(pages[1]), 'the two languages read the name otherwise');
        } finally {
          // The override ends with its session.
          await session.detach();
        }
      });
    }

    await check('the Encoding list, reached by keyboard, names the encoding', async () => {
      const file = path.join(encoded, 'Japanese.Shift_JIS.hotlist');
      await page.focus('#input-encoding');
      await page.select('#input-encoding', 'windows-1252');
      const asked = expectedPage(file, ['--input-encoding=windows-1252']);
      assert.ok(!asked.equals(expectedPage(file)), 'windows-1252 reads this hotlist otherwise');
      await choose(file);
      await page.click('#convert-button');
      const saved = await savedPage('Japanese.Shift_JIS.html');
      assert.ok(saved.equals(asked), `first difference at ${firstDifference(saved, asked)}`);
      await page.select('#input-encoding', 'auto');
    });

    const generated = hotlist('generated.adr');
    await check('same bytes as velvane-convert: a generated hotlist of 50 MB', async () => {
      writeHotlist(generated, 50 * 1000 * 1000);
      await convertAndCompare(generated);
    });

    // Both browsers have WebAssembly SIMD.
    await check('every page so far was made by the build with WebAssembly SIMD, which scans as SSE2 does', async () => {
      assert.deepStrictEqual(await scansSinceOpened(), ['SSE2']);
    });

    // A browser without SIMD, as the page sees it: the probe does not validate.
    await check('without WebAssembly SIMD the page loads the plain build, whose pages are the same bytes', async () => {
      const noSimd = await page.evaluateOnNewDocument(() => {
        WebAssembly.validate = () => false;
      });
      try {
        await open();
        for (const [title, bytes] of kCases) await convertAndCompare(hotlist(caseFileName(title), bytes));
        if (!fs.existsSync(generated)) writeHotlist(generated, 50 * 1000 * 1000);
        await convertAndCompare(generated);
        assert.deepStrictEqual(await scansSinceOpened(), ['plain']);
      } finally {
        await page.removeScriptToEvaluateOnNewDocument(noSimd.identifier);
        await open();
      }
    });

    await check('the page is saved under the output name as typed', async () => {
      await convertAndCompare(hotlist('named.hotlist', '#URL\n\tNAME=n\n\tURL=u\n'), 'My bookmarks 2024.html');
    });

    await check('an emptied output name says "Can not open output file"', async () => {
      await choose(hotlist('no output.hotlist', '#URL\n'));
      await setOutputName('');
      await page.click('#convert-button');
      assert.strictEqual(await message(), 'Can not open output file');
      await closeMessage();
      assert.deepStrictEqual(downloads(), []);
    });

    await check('an input gone before Convert says "Can not open input file"', async () => {
      const file = hotlist('gone.hotlist', '#URL\n\tNAME=gone\n');
      await choose(file);
      fs.rmSync(file);
      await page.click('#convert-button');
      assert.strictEqual(await message(), 'Can not open input file');
      await closeMessage();
      assert.deepStrictEqual(downloads(), []);
    });

    await check('a value too long for the page\'s memory says "Not enough memory to convert"', async () => {
      const file = hotlist('huge value.hotlist');
      const fd = fs.openSync(file, 'w');
      fs.writeSync(fd, '#URL\n\tNAME=');
      const block = Buffer.alloc(16 * MiB, 'v');
      for (let i = 0; i < 6; ++i) fs.writeSync(fd, block); // 96 MiB: values of up to 64 MiB fit
      fs.writeSync(fd, '\n');
      fs.closeSync(fd);
      await choose(file);
      await page.click('#convert-button');
      assert.strictEqual(await message(), 'Not enough memory to convert');
      await closeMessage();
      assert.deepStrictEqual(downloads(), []);
      fs.rmSync(file);
    });

    // A sparse file of 4 GiB: one endless line, so the conversion takes
    // seconds and writes nothing until its end.
    const slow = hotlist('slow.hotlist');
    fs.closeSync(fs.openSync(slow, 'w'));
    fs.truncateSync(slow, 4 * 1024 * MiB);

    await check('axe finds nothing at the start, chosen, converting, done and on an error; a page made is said', async () => {
      const found = {};
      await open();
      found.start = await axeViolations();
      // A name in a right-to-left script.
      const file = hotlist('\u0645\u0644\u0641.hotlist', '#URL\n\tNAME=n\n\tURL=u\n');
      await choose(file);
      found.chosen = await axeViolations();
      await page.click('#convert-button');
      await savedPage('\u0645\u0644\u0641.html');
      await waitFor('the page said to be made', async () => (await statusText()) !== '', async () => 'nothing said');
      assert.strictEqual(await statusText(), 'Bookmark page made and offered for saving as \u2068\u0645\u0644\u0641.html\u2069');
      found.done = await axeViolations();
      await setOutputName('');
      await page.click('#convert-button');
      assert.strictEqual(await message(), 'Can not open output file');
      assert.strictEqual(await statusText(), '', 'what was said of the last page is gone');
      found.error = await axeViolations();
      await closeMessage();
      await choose(slow);
      await page.click('#convert-button');
      await page.waitForSelector('#progress[open]', { timeout: kWait });
      found.converting = await axeViolations();
      await page.click('#cancel-button');
      await waitFor('the progress window closed after Cancel', async () => !(await progressShown()));
      assert.deepStrictEqual(found, { start: [], chosen: [], done: [], error: [], converting: [] });
    });

    await check('Cancel on a slow conversion leaves no download, and the page converts again', async () => {
      await choose(slow);
      await page.click('#convert-button');
      await page.waitForSelector('#progress[open]', { timeout: kWait });
      const progress = () => page.$eval('#progress-bar', (bar) => bar.value);
      await waitFor('the progress bar moving', async () => (await progress()) > 0,
        async () => `the bar at ${await progress()}`);
      await page.click('#cancel-button');
      await waitFor('the progress window closed after Cancel', async () => !(await progressShown()),
        async () => `still open, the bar at ${await progress()}`);
      // The next conversion's page is the mark: a page or a message of the
      // cancelled one would have come before it, and savedPage waits for
      // that page alone in the downloads.
      await convertAndCompare(hotlist('after cancel.hotlist', '#URL\n\tNAME=again\n\tURL=u\n'));
      assert.deepStrictEqual(downloads(), []);
    });

    await check('a file changed while it is read says "Can not read input file"', async () => {
      await choose(slow);
      await page.click('#convert-button');
      await page.waitForSelector('#progress[open]', { timeout: kWait });
      fs.truncateSync(slow, 0); // Firefox reads on to the new end; Chromium sees any change
      assert.strictEqual(await message(), 'Can not read input file');
      await closeMessage();
      assert.deepStrictEqual(downloads(), []);
    });
    fs.rmSync(slow);

    await check('the page made no request beyond file:, data: and blob:, and broke no policy', async () => {
      assert.deepStrictEqual(outside, []);
      assert.deepStrictEqual(await page.evaluate(() => window.velvaneViolations), []);
    });

    // The browser's own preference, as a reader with low vision sets it.
    await check('with a minimum font size of 24 px no control overlaps another or cuts its text', async () => {
      const large = await launch(kind, dirs['large-font-profile'], dirs.downloads, { minimumFontSize: 24 });
      try {
        await large.page.goto(fileUrl(pagePath), { waitUntil: 'load' });
        await large.page.waitForSelector('#input-button');
        const layout = await large.page.evaluate(() => {
          const ids = ['input-button', 'input-name', 'output-label', 'output-name', 'convert-button', 'help-button'];
          const boxes = ids.map((id) => [id, document.getElementById(id).getBoundingClientRect()]);
          const problems = [];
          for (let i = 0; i < boxes.length; ++i) {
            for (let j = i + 1; j < boxes.length; ++j) {
              const [[a, p], [b, q]] = [boxes[i], boxes[j]];
              if (p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom) problems.push(`${a} overlaps ${b}`);
            }
          }
          for (const id of ['input-button', 'output-label', 'convert-button', 'help-button']) {
            const control = document.getElementById(id);
            if (control.scrollWidth > control.clientWidth || control.scrollHeight > control.clientHeight) {
              problems.push(`${id} cuts its text: ${control.scrollWidth} by ${control.scrollHeight} in ${control.clientWidth} by ${control.clientHeight}`);
            }
          }
          // Firefox's computed font size leaves its minimum out: the text's own box tells.
          const text = document.createRange();
          text.selectNodeContents(document.getElementById('input-button'));
          return { textHeight: text.getBoundingClientRect().height, problems };
        });
        assert.ok(layout.textHeight >= 24, `the controls' text ${layout.textHeight} px high`);
        assert.deepStrictEqual(layout.problems, []);
      } finally {
        await large.browser.close();
      }
    });
  } finally {
    await browser.close();
  }
}

function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; ++i) if (a[i] !== b[i]) return i;
  return n;
}

main();
