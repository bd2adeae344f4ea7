// The whole program against the demo content server, driven as a user would.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  demoDir, listFiles, makeContent, makeWorld, registryValues, root, runProgram, server, sleep,
  startWindowed, waitFor,
} from './harness.mjs';

const shots = path.join(root, 'build', 'e2e-shots');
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
    await body(app);
    await app.click('#close');
    assert.equal(await app.exitStatus(), 0);
  } finally {
    await app.close();
  }
}

describe('the whole program', () => {
  before(() => {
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
      await sleep(600); // for the screenshot only: the first frames after the page's text is set
      app.screenshot(path.join(shots, '1-countdown.png'));
      await waitForDoneView(app);
      app.screenshot(path.join(shots, '2-done.png'));
      assert.equal(await app.text('#done-title'), 'Kurulum tamamlandı');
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
    server('start', world, '4m');
    try {
      await windowed([], async (app) => {
        const part = installed('data/paks/world.part');
        await waitFor('the download of world.pak', () => fs.existsSync(part) && fs.statSync(part).size > 0,
          { timeout: 30000 });
        app.screenshot(path.join(shots, '3-downloading.png'));
        await app.click('#cancel');
        await waitFor('the cancellation', async () => (await app.text('#pill-text')) === 'İptal edildi');
        app.screenshot(path.join(shots, '4-cancelled.png'));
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
      await waitFor('the error', async () => (await app.text('#pill-text')) === 'Hata', { timeout: 40000 });
      assert.equal(await app.text('#cancel'), 'Tekrar dene');
      app.screenshot(path.join(shots, '5-error.png'));
      server('start', world);
      await app.click('#cancel');
      await waitForDoneView(app);
      assert.equal(await app.text('#done-title'), 'Kurulum tamamlandı');
    });
  });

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
