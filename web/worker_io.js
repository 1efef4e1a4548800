// How the conversion worker reads the chosen file and gathers the page, a
// block at a time. Put into the worker's script before worker.js; the
// benchmark's floor reads and saves through the same code.
'use strict';

// Bytes read from the file at a time, and page bytes gathered before they
// become a Blob: the worker holds little more than one of each.
const kReadBlock = 1 << 20;
const kPagePart = 1 << 20;
// FileInput.read's answer when its block is used up (as blob_streams.cpp has it).
const kBlockUsedUp = -2;

// The chosen File, read a block at a time through its stream into one
// buffer that every read borrows and hands back: reading allocates nothing
// per block, so the worker's memory does not wait on the garbage collector.
class FileInput {
  // size comes from the page: a File sent to a worker after its file went
  // away may claim to be empty there.
  constructor(file, size) {
    this.file = file;
    this.size = size;
    this.position = 0;
    this.reader = null;
    this.buffer = new ArrayBuffer(kReadBlock);
    this.block = new Uint8Array(0);
    this.blockOffset = 0;
  }

  // Fills the buffer with the next block; false if reading failed. The first
  // call opens the file, so that one that cannot be read at all fails there.
  // A File keeps the size it had when chosen; a stream that ends short of it
  // means the file changed or went away since, which counts as a failure.
  async nextBlock() {
    if (!this.file) return false;
    try {
      if (!this.reader) this.reader = this.file.slice(0, this.size).stream().getReader({ mode: 'byob' });
      const want = Math.min(kReadBlock, this.size - this.position);
      let filled = 0;
      while (filled < want) {
        const { value, done } = await this.reader.read(new Uint8Array(this.buffer, filled, want - filled));
        if (done) return false;
        this.buffer = value.buffer;
        filled += value.length;
      }
      this.block = new Uint8Array(this.buffer, 0, filled);
      this.blockOffset = 0;
      this.position += filled;
      return true;
    } catch (error) {
      return false;
    }
  }

  // Copies up to capacity bytes to heap[pointer]: the count, 0 at the end, or
  // kBlockUsedUp when the next block must be read first.
  read(heap, pointer, capacity) {
    if (this.blockOffset === this.block.length) return this.position >= this.size ? 0 : kBlockUsedUp;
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
