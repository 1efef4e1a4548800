// The conversion worker. The page builds it from its own text: the compiled
// converter (createVelvaneCore, from emcc), the WebAssembly of its two builds
// as base64, worker_io.js (FileInput, PageOutput) and this script. One worker
// serves one conversion; the page ends it to cancel.
'use strict';

// Progress goes to the page at most this often (milliseconds).
const kProgressInterval = 50;

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The page names the worker "simd" where the browser runs WebAssembly SIMD;
// any other worker takes the plain build, which every browser runs.
const corePromise = createVelvaneCore({
  wasmBinary: decodeBase64(self.name === 'simd' ? velvaneSimdCoreWasm : velvaneCoreWasm),
});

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
    const core = await corePromise;
    // Which build converted ("SSE2" or "plain"), for the tests and the benchmark.
    const scans = core.UTF8ToString(core._VelvaneScanPath());
    postMessage({ ...(await convert(core, file, size, outputNamed, encoding, language)), scans });
  } catch (error) {
    // The converter could not start, or stopped on an error of its own.
    postMessage({ message: String(error) });
  }
};
