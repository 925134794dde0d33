// Opens the built palramp.html from disk in headless Chromium, feeds it files
// as a user would, and holds what it shows and what it downloads, byte for
// byte, to what the native palramp prints for the same bytes.
//
// PALRAMP_PAGE, PALRAMP_NATIVE and PALRAMP_CHROMIUM name the page, the native
// tool and the browser; PALRAMP_EXAMPLE the example palette, of which a
// screenshot goes to PALRAMP_SCREENSHOT.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
};

const CHUNK = 3 * 8192; // the tool's chunk, in bytes
const work = mkdtempSync(join(tmpdir(), 'palramp-page-'));
let browser;
let page;

function native(bytes) {
  const dir = mkdtempSync(join(work, 'native-'));
  writeFileSync(join(dir, 'palramp.raw'), bytes);
  const r = spawnSync(env('PALRAMP_NATIVE'), { cwd: dir, maxBuffer: 1 << 30 });
  assert.equal(r.status, 0, 'the native tool fails');
  return r.stdout;
}

// Chooses a file of these bytes in the page and waits until it is converted.
async function choose(name, bytes) {
  const path = join(work, name);
  writeFileSync(path, bytes);
  const done = Number(await page.evaluate(() => document.body.dataset.done || 0));
  await page.setInputFiles('#file', path);
  await page.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, done, { timeout: 120000 });
  return path;
}

async function downloaded() {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  return readFileSync(await download.path());
}

const message = () => page.textContent('#message');

before(async () => {
  browser = await chromium.launch({
    executablePath: env('PALRAMP_CHROMIUM'),
    headless: true,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run'],
  });
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1000, height: 900 } });
  // The page must need nothing from any network.
  await context.route(/^(?!file:)/, (route) => route.abort());
  page = await context.newPage();
  await page.goto(pathToFileURL(env('PALRAMP_PAGE')).href);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

function fixtures() {
  const byteFor = (k) => Math.floor((255 * k + 30) / 31);
  const everyWord = Buffer.alloc(3 * 32768);
  for (let w = 0; w < 32768; ++w) {
    everyWord[3 * w] = byteFor(w & 31);
    everyWord[3 * w + 1] = byteFor((w >> 5) & 31);
    everyWord[3 * w + 2] = byteFor(w >> 10);
  }
  const list = [
    ['every word', 'every-word.raw', everyWord],
    ['short last record', 'short.bin', Buffer.from([0x10, 0x20, 0x30, 0x40])],
    ['LF, CR and ^Z', 'line ends.dat', Buffer.from([0x0a, 0x0d, 0x1a, 0x1a, 0x0d, 0x0a, 0x0a, 0x14])],
  ];
  for (const size of [CHUNK - 2, CHUNK - 1, CHUNK, CHUNK + 1, CHUNK + 2, 2 * CHUNK + 1]) {
    list.push([`random, ${size} bytes`, `random-${size}`, randomBytes(size)]);
  }
  return list;
}

test('the words and the download are exactly what the tool prints', async () => {
  for (const [name, file, bytes] of fixtures()) {
    await choose(file, bytes);
    const want = native(bytes);
    assert.equal(await page.inputValue('#words'), want.toString('ascii'), `${name}: #words`);
    assert.ok((await downloaded()).equals(want), `${name}: the downloaded file`);
    assert.equal(await page.textContent('#count'), String(Math.ceil(bytes.length / 3)), `${name}: #count`);
    const completed = (await message()).includes('the last colour was completed with zero fields');
    assert.equal(completed, bytes.length % 3 !== 0, `${name}: message "${await message()}"`);
  }
});

test('an empty file gives no words and says so', async () => {
  await choose('empty.raw', Buffer.alloc(0));
  assert.equal(await page.inputValue('#words'), '');
  assert.equal(await page.textContent('#count'), '0');
  assert.match(await message(), /no colours/);
  assert.equal((await downloaded()).length, 0);
});

test('swatches show each colour as it was and as its word shows it', async () => {
  const bytes = Buffer.from([0x80, 0x40, 0xff, 0, 0, 0, 0xff, 0xff, 0xff, 0xf8, 0x08, 0x7c, 0x09]);
  await choose('known.raw', bytes);
  const expand = (x) => { const k = Math.floor((31 * x) / 255); return (k << 3) | (k >> 2); };
  const colours = await page.$$eval('#grid .swatch', (swatches) => swatches.map((s) =>
    [...s.querySelectorAll('span')].map((half) => getComputedStyle(half).backgroundColor)));
  assert.equal(colours.length, 5);
  for (let i = 0; i < colours.length; ++i) {
    const was = [0, 1, 2].map((c) => bytes[3 * i + c] ?? 0);
    assert.deepEqual(colours[i], [`rgb(${was.join(', ')})`, `rgb(${was.map(expand).join(', ')})`], `swatch ${i}`);
  }
  assert.deepEqual(colours[0], ['rgb(128, 64, 255)', 'rgb(123, 57, 255)']);
  await page.focus('#grid .swatch');
  assert.equal(await page.textContent('#detail'), '#0: bytes 80 40 FF, word 31983, shown as rgb(123, 57, 255)');
});

test('a 64 MiB file converts without the page hanging, and downloads whole', async () => {
  const bytes = randomBytes(64 << 20);
  const path = join(work, 'photo.bmp');
  writeFileSync(path, bytes);
  const done = Number(await page.evaluate(() => document.body.dataset.done || 0));
  await page.setInputFiles('#file', path);
  // While it converts, the page must still answer.
  let slowest = 0;
  while (Number(await page.evaluate(() => document.body.dataset.done || 0)) === done) {
    const t0 = Date.now();
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    slowest = Math.max(slowest, Date.now() - t0);
  }
  assert.ok(slowest < 2000, `the page did not answer for ${slowest} ms`);
  const want = native(bytes);
  assert.equal(await page.textContent('#count'), String(Math.ceil(bytes.length / 3)));
  assert.match(await message(), /showing the first 4096 colours/);
  const shown = await page.inputValue('#words');
  assert.ok(shown.length > 0 && want.subarray(0, shown.length).toString('ascii') === shown, '#words is the start');
  assert.equal(await page.$$eval('#grid .swatch', (s) => s.length), 4096);
  assert.ok((await downloaded()).equals(want), 'the downloaded file');
});

test('the example palette, at desktop and phone widths', async () => {
  await choose('palramp.raw', readFileSync(env('PALRAMP_EXAMPLE')));
  assert.equal(await page.textContent('#count'), '80');
  await page.screenshot({ path: env('PALRAMP_SCREENSHOT'), fullPage: true });
  await page.setViewportSize({ width: 375, height: 800 });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(overflow <= 0, `the page is ${overflow} px too wide for a phone`);
  await page.setViewportSize({ width: 1000, height: 900 });
});
