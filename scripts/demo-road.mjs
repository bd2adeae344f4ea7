// The typical road of scripts/run without a display, on the Xvfb screen in DISPLAY: the program
// runs under WebKitWebDriver so that each picture is taken only once the window shows its state.
//   node scripts/demo-road.mjs PROGRAM INSTALL_DIR SHOTS_DIR WORK_DIR
// Prints one line per picture with the texts it shows, then the program's exit status; ends
// non-zero when a state is not reached or the program fails.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { brightPixels, startUnderDriver, waitFor, windowGeometry } from '../tests/e2e/harness.mjs';

const [program, installDir, shotsDir, workDir] = process.argv.slice(2);
const shot = (name) => path.join(shotsDir, `${name}.png`);
const pillIs = (app, text) => async () => (await app.text('#pill-text')) === text;

function windowBox(name) {
  const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', name],
    { encoding: 'utf8' }).trim().split('\n')[0];
  const geometry = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' });
  const value = (key) => Number(new RegExp(`${key}=(\\d+)`).exec(geometry)[1]);
  return { x: value('X'), y: value('Y'), w: value('WIDTH'), h: value('HEIGHT') };
}

async function road(app, lastStart, taken) {
  // The countdown counts its 2.2 s from when the window shows it. It is pictured once a capture
  // made while it runs shows the end of its longer pill text.
  const counting = pillIs(app, 'Birazdan başlıyor');
  await waitFor('the countdown or a later phase', async () => (await app.text('#pill-text')) !== 'Hazır',
    { timeout: 60000, interval: 30 });
  if (await counting()) {
    // The box in the window's pixels, which are the page's grown by the display's scale.
    const page = await app.run(`const r = document.getElementById('pill-text').getBoundingClientRect();
      return { left: r.left + r.width * 0.7, top: r.top, right: r.right, bottom: r.bottom, innerWidth };`);
    const scale = windowGeometry().w / page.innerWidth;
    const x = Math.round(page.left * scale);
    const y = Math.round(page.top * scale);
    const tail = { x, y, w: Math.round(page.right * scale) - x, h: Math.round(page.bottom * scale) - y };
    if (await app.captureWhen(shot('1-countdown'), (file) => brightPixels(file, tail) >= 20, counting)) {
      taken.push(['1-countdown', 'pill "Birazdan başlıyor", the start button filling']);
    }
  }
  if (!taken.length) taken.push(['1-countdown', 'not taken: the countdown was over before the window showed it']);

  const downloading = async () => (await pillIs(app, 'Güncelleniyor')())
    && /\d/.test(await app.text('#percent'));
  await waitFor('the download', downloading, { timeout: 60000, interval: 50 });
  if (await app.screenshot(shot('2-downloading'), ['#pill-text', '#status', '#cancel'], downloading)) {
    taken.push(["2-downloading", `pill "Güncelleniyor", file ${await app.text("#file-name")} downloading, "İptal"`]);
  } else {
    taken.push(['2-downloading', 'not taken: the download was over before the window showed it']);
  }

  await waitFor('the finished view', pillIs(app, 'Güncel'), { timeout: 120000 });
  if (!(await app.screenshot(shot('3-done'), ['#pill-text', '#done-title', '#open'], pillIs(app, 'Güncel')))) {
    throw new Error('the finished view was left before it was pictured');
  }
  taken.push(['3-done', `pill "Güncel", "${await app.text('#done-title')}", "Nolt’i Aç"`]);

  await app.click('#open');
  await waitFor('Nolt to start', () => fs.existsSync(lastStart), { timeout: 30000 });
  // The demo Nolt is a light window of its own: pictured once it is mapped and mostly painted.
  await waitFor('the Nolt window to paint', () => {
    const box = windowBox('^Nolt$');
    execFileSync('import', ['-window', 'root', shot('4-nolt-started')]);
    return brightPixels(shot('4-nolt-started'), box) > (box.w * box.h) / 2;
  }, { timeout: 30000, interval: 200 });
  taken.push(['4-nolt-started', 'the window "Nolt": "Nolt çalışıyor", "Argümanlar: --from-bootstrap"']);
}

async function main() {
  fs.mkdirSync(workDir, { recursive: true });
  const lastStart = path.join(installDir, 'last-start.txt');
  const app = await startUnderDriver({ program, dir: workDir });
  const taken = [];
  let failure = null;
  let status = null;
  try {
    await road(app, lastStart, taken);
    status = await app.exitStatus(30000);
  } catch (error) {
    failure = error;
  } finally {
    await app.close();
  }
  console.log('Screenshots:');
  for (const [name, text] of taken) console.log(`  ${shot(name)}: ${text}`);
  if (failure) throw failure;
  console.log(`Bootstrapper ended with status ${status}; Nolt was started with: ` +
    fs.readFileSync(lastStart, 'utf8').trim());
  process.exitCode = status === 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(`demo road: ${error.message}`);
  process.exitCode = 1;
});
