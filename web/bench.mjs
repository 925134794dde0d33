// The page's conversion (the tool's C++ code in WebAssembly in the page's
// worker, with every piece copied in and out of its memory, the bytes and the
// text handed to the worker and back) against a table-driven JavaScript
// converter written only for this comparison, on the same 64 MiB of random
// bytes in the same headless Chromium, run alternately. Each writes into an
// array allocated once, so that neither is timed making the operating system
// find 128 MiB of fresh pages. Prints the median of the ratios. With PALRAMP_NATIVE
// naming the native tool, the page's text must also be what the tool prints
// for the same bytes.
//
// Usage: node web/bench.mjs build-web/palramp.html [runs]   (Chromium from PATH or PALRAMP_CHROMIUM)

import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

const [pagePath, runsText] = process.argv.slice(2);
if (!pagePath) {
  console.error('usage: node web/bench.mjs PAGE [runs]');
  process.exit(2);
}
const runs = Number(runsText || 9);
const executablePath = process.env.PALRAMP_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();

const browser = await chromium.launch({
  executablePath,
  headless: true,
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const page = await browser.newPage();
await page.goto(pathToFileURL(pagePath).href);
await page.waitForSelector('body[data-ready="true"]');

// 64 MiB from a small xorshift generator: the same bytes on every run, here
// and in the page.
function randomBytes() {
  const bytes = new Uint8Array(64 << 20);
  let s = 0x9e3779b9;
  for (let i = 0; i < bytes.length; ++i) {
    s ^= s << 13; s ^= s >>> 17; s ^= s << 5;
    bytes[i] = s & 255;
  }
  return bytes;
}

const result = await page.evaluate(async ([runs, generator]) => {
  const bytes = new Function(`return (${generator})();`)();

  // The best a page author would write: each component's part of the word
  // from a table, every word's text precomputed, bytes written into one array.
  const part = (shift) => Uint16Array.from({ length: 256 }, (_, x) => Math.floor((31 * x) / 255) << shift);
  const red = part(0), green = part(5), blue = part(10);
  const text = new Uint8Array(32768 * 6), size = new Uint8Array(32768);
  for (let w = 0; w < 32768; ++w) {
    const t = `${w},`;
    size[w] = t.length;
    for (let j = 0; j < t.length; ++j) text[6 * w + j] = t.charCodeAt(j);
  }
  const out = new Uint8Array(Math.ceil(bytes.length / 3) * 6);
  function javascript(input) {
    let o = 0;
    const whole = input.length - (input.length % 3);
    for (let i = 0; i < whole; i += 3) {
      const w = red[input[i]] | green[input[i + 1]] | blue[input[i + 2]];
      const at = 6 * w;
      const n = size[w];
      for (let j = 0; j < n; ++j) out[o++] = text[at + j];
    }
    if (whole < input.length) {
      const w = red[input[whole]] | (whole + 1 < input.length ? green[input[whole + 1]] : 0);
      for (let j = 0; j < size[w]; ++j) out[o++] = text[6 * w + j];
    }
    return out.subarray(0, o);
  }
  // The worker's arrays, lent to it on each call and given back.
  let lent = { bytes: bytes.slice(), text: new Uint8Array(out.length) };
  const wasm = async () => {
    lent = await window.palramp.convertBytes(lent.bytes, new Uint8Array(lent.text.buffer));
    return lent.text;
  };

  const jsOut = javascript(bytes).slice();
  const wasmOut = await wasm();
  if (wasmOut.length !== jsOut.length) return { error: 'the two converters disagree on the length' };
  for (let i = 0; i < jsOut.length; ++i) if (wasmOut[i] !== jsOut[i]) return { error: `they disagree at byte ${i}` };

  const time = async (f) => { const t0 = performance.now(); await f(bytes); return performance.now() - t0; };
  const tw = [], tj = [];
  for (let r = 0; r < runs; ++r) {
    tw.push(await time(wasm));
    tj.push(await time(javascript));
  }
  const median = (a) => [...a].sort((x, y) => x - y)[a.length >> 1];
  const ratios = tj.map((t, i) => t / tw[i]);
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', jsOut));
  return { wasm: median(tw), js: median(tj), ratio: median(ratios), min: Math.min(...ratios), max: Math.max(...ratios),
    textBytes: jsOut.length, sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') };
}, [runs, randomBytes.toString()]);
await browser.close();

if (result.error) {
  console.error(result.error);
  process.exit(1);
}
if (process.env.PALRAMP_NATIVE) {
  const dir = mkdtempSync(join(tmpdir(), 'palramp-bench-'));
  try {
    writeFileSync(join(dir, 'palramp.raw'), randomBytes());
    const text = execFileSync(process.env.PALRAMP_NATIVE, { cwd: dir, maxBuffer: 256 << 20 });
    const sha256 = createHash('sha256').update(text).digest('hex');
    if (sha256 !== result.sha256) {
      console.error(`the page's text (${result.textBytes} bytes, SHA-256 ${result.sha256}) is not the tool's ` +
        `(${text.length} bytes, SHA-256 ${sha256})`);
      process.exit(1);
    }
    console.log(`the page's text is the tool's: ${text.length} bytes, SHA-256 ${sha256}`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
const fmt = (x) => x.toFixed(1);
console.log(`64 MiB random, ${runs} alternating runs each, ${result.textBytes} bytes of text`);
console.log(`page (WebAssembly): ${fmt(result.wasm)} ms; JavaScript tables: ${fmt(result.js)} ms`);
console.log(`the page is ${result.ratio.toFixed(2)}x as fast (${result.min.toFixed(2)}-${result.max.toFixed(2)}); goal >= 4`);
