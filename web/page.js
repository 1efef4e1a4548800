// The page's front end: the same controls and words as the window. The
// conversion itself runs in a worker (worker.js), so the page stays
// responsive; a conversion that takes a while shows its progress and can be
// cancelled.
'use strict';

(() => {
  // A conversion still running after this long (milliseconds) shows progress.
  const kProgressDelay = 500;
  // Long enough for the browser to have taken the saved page's Blob.
  const kRevokeDelay = 60000;
  // The next conversion's worker starts this long after the last one ended,
  // once the browser has had time to free that one's memory.
  const kWorkerRestartDelay = 1000;

  const element = (id) => document.getElementById(id);
  const inputFile = element('input-file');
  const inputName = element('input-name');
  const outputName = element('output-name');
  const messageBox = element('message');
  const progressBox = element('progress');
  const progressBar = element('progress-bar');
  const status = element('status');

  // The converter's build with WebAssembly SIMD, whose scans go sixteen
  // bytes at a time, where the browser has SIMD; the plain build elsewhere.
  // The probe is the module (func (result v128) (i8x16.popcnt (i8x16.splat
  // (i32.const 0)))): an instruction numbered only in SIMD's final standard.
  const kSimdProbe = new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
  // The worker takes its build from its name (worker.js).
  const workerOptions = { name: WebAssembly.validate(kSimdProbe) ? 'simd' : 'plain' };
  const workerUrl = URL.createObjectURL(
    new Blob([element('worker-source').textContent], { type: 'text/javascript' }));
  const newWorker = () => new Worker(workerUrl, workerOptions);
  let worker = newWorker();
  let workerTimer = 0;
  let chosen = null;
  let running = null;

  // "bookmarks.adr" is saved as "bookmarks.html"; a leading dot starts no extension.
  function pageName(fileName) {
    const dot = fileName.lastIndexOf('.');
    return (dot > 0 ? fileName.slice(0, dot) : fileName) + '.html';
  }

  // A conversion that is running keeps the file and name it started with.
  function choose(file) {
    if (!file) return;
    // The size as chosen: the worker reads exactly this much or fails.
    chosen = { file, size: file.size };
    status.textContent = '';
    inputName.textContent = file.name;
    inputName.title = file.name;
    outputName.value = pageName(file.name);
  }

  function showMessage(text) {
    element('message-text').textContent = text;
    messageBox.showModal();
    element('message-ok').focus();
  }

  function save(page, name) {
    const url = URL.createObjectURL(page);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), kRevokeDelay);
  }

  // Ends the running conversion's worker, whatever its outcome, and readies
  // a fresh one a little later, so that no memory or state carries over.
  function finish() {
    clearTimeout(running.timer);
    running = null;
    if (progressBox.open) progressBox.close();
    worker.terminate();
    worker = null;
    workerTimer = setTimeout(() => {
      worker = worker || newWorker();
    }, kWorkerRestartDelay);
  }

  function convert() {
    if (running) return;
    const name = outputName.value;
    status.textContent = '';
    clearTimeout(workerTimer);
    worker = worker || newWorker();
    running = {
      timer: setTimeout(() => {
        progressBar.value = 0;
        progressBox.showModal();
        element('cancel-button').focus();
      }, kProgressDelay),
    };
    worker.onmessage = ({ data }) => {
      if ('progress' in data) {
        progressBar.value = data.progress;
        return;
      }
      finish();
      if (data.page) {
        save(data.page, name);
        // The browser's own download bar may say nothing to a screen reader.
        status.textContent = `Bookmark page made and offered for saving as \u2068${name}\u2069`;
      } else {
        showMessage(data.message);
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      finish();
      showMessage(event.message || 'The converter stopped unexpectedly');
    };
    worker.postMessage({
      file: chosen && chosen.file,
      size: chosen ? chosen.size : 0,
      outputNamed: name.trim() !== '',
      encoding: element('input-encoding').value,
      // Where the names cannot tell, the encoding of the user's own language.
      language: navigator.language || '',
    });
  }

  function cancel() {
    if (running) finish();
    element('convert-button').focus();
  }

  element('input-button').addEventListener('click', () => inputFile.click());
  inputFile.addEventListener('change', () => {
    choose(inputFile.files[0]);
    inputFile.value = '';
  });
  element('panel').addEventListener('submit', (event) => {
    event.preventDefault();
    convert();
  });
  element('help-button').addEventListener('click', () => showMessage(element('credit').content.textContent));
  element('message-ok').addEventListener('click', () => messageBox.close());
  element('cancel-button').addEventListener('click', cancel);
  // Escape on the progress dialog cancels the conversion, not just the dialog.
  progressBox.addEventListener('cancel', (event) => {
    event.preventDefault();
    cancel();
  });

  // A file dropped anywhere on the page is chosen as the input.
  document.addEventListener('dragover', (event) => {
    if (!event.dataTransfer.types.includes('Files')) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    choose(event.dataTransfer.files[0]);
  });

  // The first focus shows its ring, though no key has been pressed yet,
  // until the focus moves on.
  const first = element('input-button');
  first.classList.add('first-focus');
  first.addEventListener('blur', () => first.classList.remove('first-focus'), { once: true });
  first.focus();
})();
