// The whole program against the demo content server, driven as a user would.
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';

import {
  bin, brightPixels, brightnessSpread, demoDir, listFiles, makeContent, makeWorld, meanBrightness, registryValues, root, runProgram,
  server, sleep, startUnderDriver, startWindowed, waitFor, windowGeometry, windowId,
} from './harness.mjs';
import { CUT_OFF } from '../page/fit.mjs';

const shots = path.join(root, 'build', 'e2e-shots');
const execFileAsync = promisify(execFile);
const world = makeWorld();
let manifest;

const installed = (file) => path.join(world.installDir, file);
const sizeOf = (file) => fs.statSync(installed(file)).size;
const digest = (file) => crypto.createHash('sha256').update(fs.readFileSync(installed(file))).digest('hex');
const lockFile = path.join(world.runtime, 'nolt-bootstrapper.lock');
const settingsFile = path.join(world.config, 'NoltBootstrapper', 'config.json');
const shortcut = path.join(world.desktop, 'Nolt.lnk');
const manifestFetches = () => (fs.readFileSync(path.join(demoDir, 'nginx', 'logs', 'access.log'), 'utf8')
  .match(/GET \/version\.json/g) || []).length;

const shot = (name) => path.join(shots, `${name}.png`);
const pillIs = (app, text) => async () => (await app.text('#pill-text')) === text;

// Every text, the pill and each button of the page's present state lie whole inside the stage.
async function assertFits(app, name) {
  assert.deepEqual((await app.run(CUT_OFF)).out, [], `${name}: cut off by the window`);
}

// The orb's size in CSS pixels in each state of the progress display, whatever the zoom.
const ORB_SIZE = { idle: 80, error: 72, indet: 108, det: 108, done: 108 };

// Every text, the pill and each button lie whole inside the stage, and the orb measures its size
// of the present state. A layout still moving into its phase may be read out of place for a
// moment; a phase that does not fit stays so, and within 3 s the last reading is the verdict.
async function assertWhole(app, name) {
  const read = async () => ({
    out: (await app.run(CUT_OFF)).out,
    ...(await app.run(`const orb = document.querySelector('.orb').getBoundingClientRect();
      return { state: document.body.dataset.ui, orb: [Math.round(orb.width), Math.round(orb.height)] };`)),
  });
  const whole = (r) => r.out.length === 0 && r.orb.every((side) => side === ORB_SIZE[r.state]);
  let last = await read();
  for (const end = Date.now() + 3000; !whole(last) && Date.now() < end; last = await read()) await sleep(200);
  assert.deepEqual(last.out, [], `${name}: cut off by the window`);
  assert.deepEqual(last.orb, [ORB_SIZE[last.state], ORB_SIZE[last.state]], `${name}: the orb in the state ${last.state}`);
}

// The countdown lasts 2.2 s from when it is on screen, too short on a busy machine for the page's
// own rendering to be taken as the judge. Its picture must show the countdown's pill text, which
// reaches further right than the pill's earlier "Hazır"; each windowed start tries again until one
// picture is taken.
let countdownTaken = false;
async function countdownShot(app) {
  if (countdownTaken) return;
  const counting = pillIs(app, 'Birazdan başlıyor');
  if (!(await counting())) return;
  const tail = await app.run(`const r = document.getElementById('pill-text').getBoundingClientRect();
    const x = Math.round(r.left + r.width * 0.7);
    return { x, y: Math.round(r.top), w: Math.round(r.right) - x, h: Math.round(r.height) };`);
  countdownTaken = await app.captureWhen(shot('1-countdown'), (file) => brightPixels(file, tail) >= 20, counting);
  if (countdownTaken) await assertFits(app, 'countdown');
}

// No transition or entrance under way or held to play, so that the picture shows the state as it
// stays.
const SETTLED_FOR_SHOT = `return !document.getAnimations().some((a) => ['running', 'paused'].includes(a.playState)
  && a.effect && a.effect.getComputedTiming().iterations !== Infinity);`;

// A raw error text long enough to need more lines than the error box shows.
const LONG_ERROR = 'rename C:\\Users\\ayse\\AppData\\Roaming\\Nolt\\data\\paks\\world.part -> '
  + 'C:\\Users\\ayse\\AppData\\Roaming\\Nolt\\data\\paks\\world.pak: The process cannot access the file '
  + 'because it is being used by another process. (os error 32)';

async function waitForDoneView(app) {
  await waitFor('the finished view', async () =>
    (await app.run('return document.getElementById("view-done").classList.contains("is-open")')),
  { timeout: 90000 });
}

// One windowed start: BODY drives it, then the window is closed with its × and the program must
// end with status 0.
async function windowed(args, body) {
  const app = await startWindowed(world, args);
  try {
    if (!args.includes('--check')) await countdownShot(app);
    await body(app);
    await app.click('#close');
    assert.equal(await app.exitStatus(), 0);
  } finally {
    await app.close();
  }
}

describe('the whole program', () => {
  before(() => {
    fs.rmSync(shots, { recursive: true, force: true });
    fs.mkdirSync(shots, { recursive: true });
    manifest = makeContent(world);
    server('start', world);
  });
  after(() => {
    server('stop', world);
    fs.rmSync(world.top, { recursive: true, force: true });
  });

  test('a fresh install puts everything in place and "Nolt’i Aç" starts Nolt', async () => {
    const app = await startWindowed(world);
    try {
      await countdownShot(app);
      await waitForDoneView(app);
      assert.equal(await app.text('#done-title'), 'Kurulum tamamlandı');
      assert.ok(await app.screenshot(shot('2-done'), ['#pill-text', '#done-title', '#open'],
        pillIs(app, 'Güncel')));
      await assertFits(app, 'done');
      assert.equal(await app.text('#pill-text'), 'Güncel');

      for (const file of manifest.files) assert.equal(sizeOf(file.path), file.size, file.path);
      assert.deepEqual(listFiles(world.installDir).filter((f) => f.endsWith('.part')), []);
      assert.ok(fs.existsSync(installed('Nolt Bootstrapper.exe')));
      assert.match(fs.readFileSync(shortcut, 'utf8'), /Nolt Bootstrapper\.exe/);
      const registry = registryValues(world);
      assert.equal(registry.status, 0);
      for (const name of ['DisplayName', 'Publisher', 'DisplayVersion', 'DisplayIcon',
        'UninstallString', 'NoModify', 'EstimatedSize']) {
        assert.match(registry.out, new RegExp(`${name}\\s+REG_SZ`), name);
      }
      assert.match(registry.out, /--uninstall/);
      assert.equal(JSON.parse(fs.readFileSync(settingsFile, 'utf8')).installDir, world.installDir);
      assert.ok(fs.existsSync(lockFile));

      await app.click('#open');
      assert.equal(await app.exitStatus(), 0);
      assert.equal(fs.readFileSync(installed('last-start.txt'), 'utf8').trim(), '--from-bootstrap');
      assert.equal(fs.existsSync(lockFile), false);
    } finally {
      await app.close();
      killNolt();
    }
  });

  // The host holds back its first frame, as a busy machine does: the window shows its dark
  // background while the page runs. The window is captured from the start; the first capture
  // that shows anything must show the countdown at its start, and the run may begin no earlier
  // than 2.2 s after it.
  test('with a slow first frame the countdown counts from its first picture on screen', async () => {
    const app = await startUnderDriver({
      program: world.program, dir: world.top, env: { ...world.env, NOLT_E2E_HOLD_FIRST_FRAME_MS: '4000' },
    });
    try {
      const early = await app.run(`const pill = document.getElementById('pill-text');
        const note = () => {
          if (!window.__runAt && pill.textContent === 'Kontrol ediliyor') window.__runAt = Date.now();
        };
        new MutationObserver(note).observe(pill, { childList: true, characterData: true, subtree: true });
        const box = (node, from, to, top = 0, bottom = 1) => {
          const r = node.getBoundingClientRect();
          const x = Math.round(r.left + r.width * from);
          const y = Math.round(r.top + r.height * top);
          return { x, y, w: Math.max(1, Math.round(r.left + r.width * to) - x),
            h: Math.max(1, Math.round(r.top + r.height * bottom) - y) };
        };
        const go = document.getElementById('go');
        return { pill: pill.textContent, counting: go.classList.contains('is-counting'),
          pillTail: box(pill, 0.7, 1), goStart: box(go, 0.02, 0.08, 0.35, 0.65) };`);
      assert.equal(early.counting, false, 'no count while the window shows nothing');

      // The window is read every few milliseconds; the frame came on screen after the last read
      // that found it dark began and before the first that found it showing something ended.
      const xid = windowId();
      const raw = path.join(world.top, 'first-frame.ppm');
      const watch = JSON.parse(execFileSync(path.join(bin, 'e2e-first-frame'), [xid, raw, '30000'],
        { encoding: 'utf8' }));
      assert.ok(watch.lastBlank > 0, 'the window showed nothing at first');
      const picture = shot('0-first-frame');
      execFileSync('convert', [raw, picture]);
      assert.ok(brightPixels(picture, early.pillTail) >= 20, 'the pill reads "Birazdan başlıyor"');
      // The start button's fill tints it from the left; half-way through the count it covers
      // the button's first few pixels, which in the first picture it had not reached yet.
      await sleep(Math.max(0, watch.shown + 1100 - Date.now()));
      const later = path.join(world.top, 'half-way.xwd');
      execFileSync('xwd', ['-id', xid, '-silent', '-out', later]);
      const [unfilled, filled] = [meanBrightness(picture, early.goStart), meanBrightness(`xwd:${later}`, early.goStart)];
      assert.ok(Math.abs(unfilled - filled) > 0.03, `the fill had not begun: ${unfilled} at first, ${filled} half-way`);

      const runAt = await waitFor('the run to start', () => app.run('return window.__runAt || 0;'),
        { timeout: 20000 });
      const figures = `the run started ${runAt - watch.shown} ms after the first picture, `
        + `${runAt - watch.lastBlank} ms after the last dark read (${watch.reads} reads)`;
      assert.ok(runAt - watch.shown >= 2200, figures);
      console.log(figures);
      await waitForDoneView(app);
      await app.click('#close');
      assert.equal(await app.exitStatus(), 0);
    } finally {
      await app.close();
    }
  });

  // The window is recorded from its mapping: from the first frame that shows anything, the column
  // with its logo and name is there wherever the background is. Each is judged as a share of its
  // settled look: the background by how far it stands above the dark ground, the logo and the
  // name by their contrast (the orb's glow alone is smooth). The figures of every frame are
  // printed, the entrance's among them. The recording ends before the countdown's 2200 ms from
  // the first frame, after which the run's view moves the name.
  test('the first frame shows the whole page', async () => {
    const raw = path.join(world.top, 'entrance.ppm');
    const recording = execFileAsync(path.join(bin, 'e2e-first-frame'), ['Nolt Bootstrapper', raw, '90000', '1800'],
      { encoding: 'utf8' });
    // A recorder that fails at once fails this test where it is awaited, with the program closed,
    // not as a stray rejection that leaves the program running into the next test.
    recording.catch(() => {});
    const app = await startUnderDriver({ program: world.program, dir: world.top, env: world.env });
    try {
      // The page's own rendering of the start view, once the entrance is over, is the settled
      // picture; it is taken while the window is recorded, before the countdown has run out. The
      // countdown's fill touches none of the boxes.
      await waitFor('the entrance to end', () => app.run(`return document.body.classList.contains('is-revealed')
        && !document.getAnimations().some((a) => ['rise', 'appear'].includes(a.animationName) && a.playState !== 'finished');`),
      { timeout: 20000, interval: 50 });
      const settled = path.join(world.top, 'settled.png');
      fs.writeFileSync(settled, await app.pageImage());
      assert.equal(await app.run('return document.body.dataset.ui;'), 'idle', 'the start view was pictured');
      const boxes = await app.run(`const box = (selector, grow) => {
          const r = document.querySelector(selector).getBoundingClientRect();
          return { x: Math.round(r.left), y: Math.round(r.top), w: Math.round(r.width), h: Math.round(r.height) + grow };
        };
        return { ground: { x: 0, y: 44, w: 140, h: 140 }, logo: box('.logo', 14), name: box('h1', 14) };`);
      const watch = JSON.parse((await recording).stdout);
      const GROUND = 0.03;
      const look = (file, name) => (name === 'ground' ? meanBrightness(file, boxes.ground) - GROUND
        : brightnessSpread(file, boxes[name]));
      const full = Object.fromEntries(Object.keys(boxes).map((name) => [name, look(settled, name)]));
      const frames = [{ file: raw, at: watch.shown }, ...watch.frames];
      const seen = frames.map(({ file, at }) => {
        const [ground, logo, name] = ['ground', 'logo', 'name'].map((box) => look(file, box) / full[box]);
        return { at: at - watch.shown, ground, logo, name };
      });
      const figures = seen.map((f) => `${f.at} ms: ground ${f.ground.toFixed(2)}, logo ${f.logo.toFixed(2)}, `
        + `name ${f.name.toFixed(2)}`).join('; ');
      console.log(`entrance frames: ${figures}`);
      for (const f of seen) {
        assert.ok(f.logo >= 0.5 * f.ground && f.name >= 0.5 * f.ground, `the background without the column: ${figures}`);
      }
      // The entrance plays on screen: its first frame there is short of the settled look, later
      // ones reach it.
      assert.ok(seen[0].ground < 0.8, `the entrance was over before it reached the screen: ${figures}`);
      assert.ok(seen.some((f) => f.ground >= 0.95), `the entrance never settled on screen: ${figures}`);
      execFileSync('convert', [raw, shot('0-entrance-first-frame')]);
    } finally {
      await app.close();
    }
  });

  // The desktop's large text: the web view zooms the page by 1.25, and the window grows by as
  // much, so that the page keeps its size and fits; a press on the title bar still moves the
  // window and the close button still closes it.
  test('at a text scale of 1.25 the window grows with the page; dragging and the close button work', async () => {
    const app = await startUnderDriver({
      program: world.program, dir: world.top, env: { ...world.env, GDK_DPI_SCALE: '1.25' },
    });
    try {
      const start = windowGeometry();
      assert.deepEqual([start.w, start.h], [525, 650]);
      assert.deepEqual(await app.run('return [innerWidth, innerHeight];'), [420, 520]);
      await waitForDoneView(app);
      await waitFor('the page to settle', () => app.run(SETTLED_FOR_SHOT), { timeout: 20000, interval: 100 });
      await assertFits(app, 'done at a text scale of 1.25');
      execFileSync('import', ['-window', windowId(), shot('12-done-text-scale-1.25')]);

      const handle = await app.run(`const r = document.querySelector('.titlebar-spacer').getBoundingClientRect();
        return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
      const x = start.x + Math.round(handle.x * 1.25);
      const y = start.y + Math.round(handle.y * 1.25);
      execFileSync('xdotool', ['mousemove', String(x), String(y), 'mousedown', '1', 'sleep', '1',
        'mousemove', String(x - 100), String(y - 40), 'sleep', '0.5', 'mouseup', '1', 'sleep', '0.3']);
      const moved = windowGeometry();
      assert.deepEqual([moved.x - start.x, moved.y - start.y], [-100, -40]);
      await app.click('#close');
      assert.equal(await app.exitStatus(), 0);
    } finally {
      await app.close();
    }
  });

  test('a second run finds everything up to date; a second window is refused meanwhile', async () => {
    await windowed([], async (app) => {
      await waitForDoneView(app);
      assert.equal(await app.text('#done-title'), 'Her şey güncel');

      const second = runProgram(world, []);
      assert.equal(second.status, 0);
      assert.equal(second.stderr, 'Nolt Bootstrapper zaten acik\n');
    });
    assert.equal(fs.existsSync(lockFile), false);
  });

  test('the page asks the real host whether a picked folder already holds Nolt', async () => {
    const games = fs.mkdtempSync(path.join(world.top, 'Oyunlar-'));
    const installed = fs.mkdtempSync(path.join(world.top, 'Kurulu-'));
    fs.writeFileSync(path.join(installed, 'Nolt.exe'), '');
    await windowed([], async (app) => {
      const holds = (dir) => app.run('return window.noltBridge.invoke("holds_install", { dir: arguments[0] });', dir);
      assert.equal(await holds(installed), true);
      assert.equal(await holds(games), false);
    });
  });

  test('a file whose size changed on the server is fetched again', async () => {
    const readmeDigest = digest('README.txt');
    manifest = makeContent(world, 20);
    await windowed([], async (app) => {
      await waitForDoneView(app);
      assert.equal(await app.text('#done-title'), 'Kurulum tamamlandı');
      for (const file of manifest.files) assert.equal(sizeOf(file.path), file.size, file.path);
      assert.equal(digest('README.txt'), readmeDigest);
    });
  });

  test('cancel during a large download keeps the file in place and removes the temporary one', async () => {
    const before = digest('data/paks/world.pak');
    makeContent(world, 40);
    // Slow enough that the download is still under way after its picture, on a busy machine too.
    server('start', world, '1m');
    try {
      await windowed([], async (app) => {
        const part = installed('data/paks/world.part');
        await waitFor('the download of world.pak', () => fs.existsSync(part) && fs.statSync(part).size > 0,
          { timeout: 30000 });
        assert.ok(await app.screenshot(shot('3-downloading'), ['#pill-text', '#status', '#cancel'],
          async () => (await pillIs(app, 'Güncelleniyor')()) && (await app.text('#status')) === 'İndiriliyor'));
        await assertFits(app, 'downloading');
        await app.click('#cancel');
        await waitFor('the cancellation', pillIs(app, 'İptal edildi'));
        assert.ok(await app.screenshot(shot('4-cancelled'), ['#pill-text', '#hint', '#go'],
          pillIs(app, 'İptal edildi')));
        await assertFits(app, 'cancelled');
        assert.equal(fs.existsSync(part), false);
        assert.equal(digest('data/paks/world.pak'), before);
      });
    } finally {
      server('start', world);
    }
  });

  test('with the server down the run fails; "Tekrar dene" succeeds once it is back', async () => {
    server('stop', world);
    await windowed([], async (app) => {
      await waitFor('the error', pillIs(app, 'Hata'), { timeout: 40000 });
      assert.equal(await app.text('#cancel'), 'Tekrar dene');
      assert.ok(await app.screenshot(shot('5-error'), ['#pill-text', '#err-title', '#cancel'], pillIs(app, 'Hata')));
      await assertFits(app, 'error');
      server('start', world);
      await app.click('#cancel');
      await waitForDoneView(app);
      assert.equal(await app.text('#done-title'), 'Kurulum tamamlandı');
    });
  });

  // The page is driven through the phases that a real run passes too quickly to look at by events
  // sent through the host's own delivery, with the server down so that no run of its own mixes
  // in; the retry at the end is a real run again. At the desktop's larger text scales the web view
  // zooms the page, and every phase must still lie whole in the stage with the orb at its size.
  // The window's own pictures at those scales are larger than the page's rendering, so there
  // each phase is judged once it has settled and pictured as the window shows it.
  for (const scale of [1, 1.25, 1.5]) {
    const scaled = scale !== 1;
    const title = scaled ? `at a text scale of ${scale} the window holds every phase whole`
      : 'the window holds every phase whole, each in a picture';
    test(title, async () => {
      server('stop', world);
      const app = await startUnderDriver({
        program: world.program, dir: world.top, env: scaled ? { ...world.env, GDK_DPI_SCALE: String(scale) } : world.env,
      });
      try {
        const send = (...payloads) => app.run(
          'window.__noltDeliver(arguments[0].map((payload) => ["boot:event", payload]));', payloads);
        await send({ type: 'status', text: 'Sürüm bilgisi alınıyor…' });
        assert.equal(await app.text('#status'), 'Sürüm bilgisi alınıyor…', 'the page follows the events');
        const phase = async (name, shown, still) => {
          const label = scaled ? `${name}-text-scale-${scale}` : name;
          if (scaled) {
            await waitFor(label, still);
            await waitFor('the page to settle', () => app.run(SETTLED_FOR_SHOT), { timeout: 20000, interval: 100 });
            execFileSync('import', ['-window', windowId(), shot(label)]);
          } else {
            assert.ok(await app.screenshot(shot(label), shown, still), label);
          }
          await assertWhole(app, label);
        };
        await phase('6-running-unknown-total', ['#pill-text', '#status', '#cancel'], pillIs(app, 'Kontrol ediliyor'));
        await send({ type: 'manifest', version: '2.4.0' }, { type: 'plan', total: 12, version: '2.4.0' },
          { type: 'file-done', doneFiles: 4, totalFiles: 12 }, { type: 'file-start', file: 'data/paks/world.pak' },
          { type: 'download-progress', received: 3 * 1048576, total: 8 * 1048576 });
        await sleep(400);
        await send({ type: 'download-progress', received: 5 * 1048576, total: 8 * 1048576 });
        await phase('7-running', ['#pill-text', '#percent', '#file-bytes', '#cancel'], pillIs(app, 'Güncelleniyor'));
        await app.click('#cancel');
        await phase('8-cancelling', ['#pill-text', '#cancel'], pillIs(app, 'İptal ediliyor'));
        await send({ type: 'status', text: 'İptal edildi' });
        await phase('9-paused', ['#pill-text', '#hint', '#go'], pillIs(app, 'İptal edildi'));
        await send({ type: 'error', message: LONG_ERROR });
        await phase('10-error-long-detail', ['#pill-text', '#err-title', '#err-detail', '#cancel'], pillIs(app, 'Hata'));
        server('start', world);
        await app.click('#cancel');
        await waitForDoneView(app);
        await phase('11-done', ['#pill-text', '#done-title', '#open'], pillIs(app, 'Güncel'));
        await app.click('#close');
        assert.equal(await app.exitStatus(), 0);
      } finally {
        await app.close();
        server('start', world);
      }
    });
  }

  // The run must still be under way when the page subscribes, or its events are lost and the
  // page rightly starts a run of its own: a download of a few seconds ensures that.
  test('"--check" starts the run at once and the page follows it without a second run', async () => {
    manifest = makeContent(world, 24);
    server('start', world, '4m');
    const fetchesBefore = manifestFetches();
    try {
      await windowed(['--check'], async (app) => {
        await waitForDoneView(app);
        assert.equal(await app.text('#done-title'), 'Kurulum tamamlandı');
        for (const file of manifest.files) assert.equal(sizeOf(file.path), file.size, file.path);
        assert.equal(manifestFetches() - fetchesBefore, 1);
      });
    } finally {
      server('start', world);
    }
  });

  test('the countdown picture was taken by one of the starts', () => {
    assert.ok(countdownTaken && fs.existsSync(shot('1-countdown')));
  });

  test('"--uninstall" removes the shortcut, the entry, the settings and then the folder', async () => {
    assert.ok(fs.existsSync(world.installDir));
    const result = runProgram(world, ['--uninstall']);
    assert.equal(result.status, 0);
    assert.equal(result.stderr, '');
    assert.equal(fs.existsSync(shortcut), false);
    assert.notEqual(registryValues(world).status, 0);
    assert.equal(fs.existsSync(settingsFile), false);
    await waitFor('the install folder to go', () => !fs.existsSync(world.installDir), { timeout: 10000 });
  });
});

// The demo Nolt stays up after the launch; end it as the next run would.
function killNolt() {
  spawnSync(path.join(root, 'build', 'bin', 'taskkill'), ['/IM', 'Nolt.exe', '/T', '/F'], { env: world.env });
}
