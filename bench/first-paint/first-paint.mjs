// Times process start to the page's first paint, for the program and for plain-view showing the
// same page files, under WebKitWebDriver, and prints each run, the medians and their ratio.
// Usage: node first-paint.mjs PROGRAM PLAIN_VIEW PAGE_HTML [RUNS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { makeWorld, startUnderDriver, waitFor } from '../../tests/e2e/harness.mjs';

const [program, plainView, page, runsText = '7'] = process.argv.slice(2);
if (!program || !plainView || !page) {
  console.error('usage: node first-paint.mjs PROGRAM PLAIN_VIEW PAGE_HTML [RUNS]');
  process.exit(2);
}
const runs = Number(runsText);

// The paint timing entry in the page's own clock, turned into wall-clock milliseconds.
const FIRST_PAINT = `
  const entries = performance.getEntriesByType('paint');
  const entry = entries.find((e) => e.name === 'first-contentful-paint') || entries[0];
  return entry ? performance.timeOrigin + entry.startTime : null;`;

async function firstPaintAfterStart(app) {
  const paintedAt = await waitFor('the first paint', () => app.run(FIRST_PAINT), { timeout: 30000 });
  return paintedAt - app.startedAt();
}

// The program gets a private home each time, so every start is a first start.
async function ours() {
  const world = makeWorld(program);
  const app = await startUnderDriver({ program: world.program, env: world.env, dir: world.top });
  try {
    const ms = await firstPaintAfterStart(app);
    await app.click('#close');
    await app.exitStatus();
    return ms;
  } finally {
    await app.close();
    fs.rmSync(world.top, { recursive: true, force: true });
  }
}

async function plain() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nolt-plain-view-'));
  const app = await startUnderDriver({ program: plainView, args: [page], dir, waitForPage: false });
  try {
    return await firstPaintAfterStart(app);
  } finally {
    await app.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const oursMs = [];
const plainMs = [];
// Alternating, so that a slow spell of a shared machine falls on both sides.
for (let run = 1; run <= runs; run++) {
  oursMs.push(await ours());
  plainMs.push(await plain());
  console.log(`run ${run}: program ${oursMs.at(-1).toFixed(0)} ms   plain view ${plainMs.at(-1).toFixed(0)} ms`);
}
const a = median(oursMs);
const b = median(plainMs);
console.log(`median of ${runs}: program ${a.toFixed(0)} ms, plain view ${b.toFixed(0)} ms, ratio ${(a / b).toFixed(2)}`);
