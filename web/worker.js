// The conversion worker. The page builds it from its own text: the compiled
// converter (createVelvaneCore, from emcc), its WebAssembly as base64,
// worker_io.js (FileInput, PageOutput) and this script. One worker serves one conversion; the page ends it to cancel.
'use strict';

// Progress goes to the page at most this often (milliseconds).
const kProgressInterval = 50;

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const corePromise = createVelvaneCore({ wasmBinary: decodeBase64(velvaneCoreWasm) });

async function convert(core, file, size, outputNamed, encoding, language) {
  const output = new PageOutput();
  let lastReport = 0;
  core.velvaneInput = new FileInput(file, size);
  core.velvaneOutput = output;
  core.velvaneProgress = (bytesRead, totalBytes) => {
    const now = performance.now();
    if (now - lastReport < kProgressInterval || totalBytes <= 0) return;
    lastReport = now;
    postMessage({ progress: bytesRead / totalBytes });
  };
  // The converter waits for each block of the file, so it runs as a promise.
  const result = await core.ccall('VelvaneConvert', 'number', ['number', 'string', 'string'],
    [outputNamed ? 1 : 0, encoding || 'auto', language || ''], { async: true });
  if (result === 0) return { page: output.blob() };
  return { message: core.UTF8ToString(core._VelvaneResultMessage(result)) };
}

self.onmessage = async (event) => {
  const { file, size, outputNamed, encoding, language } = event.data;
  try {
    postMessage(await convert(await corePromise, file, size, outputNamed, encoding, language));
  } catch (error) {
    // The converter could not start, or stopped on an error of its own.
    postMessage({ message: String(error) });
  }
};
