// The conversion worker. The page builds it from its own text: the compiled
// converter (createVelvaneCore, from emcc), its WebAssembly as base64, and
// this script. One worker serves one conversion; the page ends it to cancel.
'use strict';

// Bytes read from the file at a time, and page bytes gathered before they
// become a Blob: the worker holds little more than one of each.
const kReadBlock = 1 << 20;
const kPagePart = 1 << 20;
// Progress goes to the page at most this often (milliseconds).
const kProgressInterval = 50;

// The chosen File, read a block at a time with FileReaderSync.
class FileInput {
  // size comes from the page: a File sent to a worker after its file went
  // away may claim to be empty there.
  constructor(file, size) {
    this.file = file;
    this.size = size;
    this.position = 0;
    this.block = new Uint8Array(0);
    this.blockOffset = 0;
    this.reader = new FileReaderSync();
  }

  // Reads the first block, so that a file that cannot be read at all fails here.
  open() {
    if (!this.file) return false;
    try {
      this.fill();
      return true;
    } catch (error) {
      return false;
    }
  }

  // A File keeps the size it had when chosen; a block that comes back short
  // means the file changed or went away since, which counts as a failure.
  fill() {
    const end = Math.min(this.size, this.position + kReadBlock);
    this.block = new Uint8Array(this.reader.readAsArrayBuffer(this.file.slice(this.position, end)));
    this.blockOffset = 0;
    if (this.block.length !== end - this.position) throw new Error('short read');
    this.position = end;
  }

  // Copies up to capacity bytes to heap[pointer]: the count, 0 at the end, -1 on failure.
  read(heap, pointer, capacity) {
    if (this.blockOffset === this.block.length) {
      if (this.position >= this.size) return 0;
      try {
        this.fill();
      } catch (error) {
        return -1;
      }
    }
    const count = Math.min(capacity, this.block.length - this.blockOffset);
    heap.set(this.block.subarray(this.blockOffset, this.blockOffset + count), pointer);
    this.blockOffset += count;
    return count;
  }
}

// The page, gathered in one reused buffer and sealed into Blob parts, which
// copy it and which the browser may keep outside the worker's memory.
class PageOutput {
  constructor() {
    this.parts = [];
    this.buffer = new Uint8Array(kPagePart);
    this.used = 0;
  }

  write(bytes) {
    try {
      if (bytes.length > this.buffer.length - this.used) this.seal();
      if (bytes.length >= this.buffer.length) {
        this.parts.push(new Blob([bytes]));
      } else {
        this.buffer.set(bytes, this.used);
        this.used += bytes.length;
      }
      return true;
    } catch (error) {
      return false;
    }
  }

  seal() {
    if (this.used === 0) return;
    this.parts.push(new Blob([this.buffer.subarray(0, this.used)]));
    this.used = 0;
  }

  blob() {
    this.seal();
    return new Blob(this.parts, { type: 'text/html' });
  }
}

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const corePromise = createVelvaneCore({ wasmBinary: decodeBase64(velvaneCoreWasm) });

function convert(core, file, size, outputNamed) {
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
  const result = core._VelvaneConvert(outputNamed ? 1 : 0);
  if (result === 0) return { page: output.blob() };
  return { message: core.UTF8ToString(core._VelvaneResultMessage(result)) };
}

self.onmessage = async (event) => {
  const { file, size, outputNamed } = event.data;
  try {
    postMessage(convert(await corePromise, file, size, outputNamed));
  } catch (error) {
    // The converter could not start, or stopped on an error of its own.
    postMessage({ message: String(error) });
  }
};
