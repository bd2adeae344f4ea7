// Drives the real program under Xvfb: a private home, the Windows-tool stand-ins first on PATH,
// the demo content server, and WebKitWebDriver to read the page. Clicks are real X events.
import { spawn, execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const root = path.resolve(import.meta.dirname, '../..');
export const bin = path.join(root, 'build', 'bin');
// The demo server's state, as scripts/demo-server keeps it (DEMO_DIR; DEMO_PORT is its port).
export const demoDir = path.resolve(root, process.env.DEMO_DIR ?? '.demo');
// The centre of the element in the window, if a click there would reach it: the element and its
// ancestors fully shown, none of them in a finite animation or transition.
const HIT_TEST = `
  const node = document.querySelector(arguments[0]);
  if (!node) return null;
  const box = node.getBoundingClientRect();
  const x = Math.round(box.left + box.width / 2);
  const y = Math.round(box.top + box.height / 2);
  if (box.width === 0 || box.height === 0 || x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return null;
  const hit = document.elementFromPoint(x, y);
  if (!hit || !(hit === node || node.contains(hit))) return null;
  for (let up = node; up instanceof Element; up = up.parentElement) {
    if (getComputedStyle(up).opacity !== '1') return null;
  }
  const moving = document.getAnimations().some((animation) => {
    const target = animation.effect && animation.effect.target;
    return ['running', 'paused'].includes(animation.playState) && target && target.contains(node)
      && animation.effect.getComputedTiming().iterations !== Infinity;
  });
  return moving ? null : { x, y, innerWidth };`;

// True once the page has no finite animation or transition under way or held to play (the
// entrance waits paused for its first frame on screen), after two more frames have been drawn. The countdown's fill and the glides of the bar and the ring follow the countdown and
// the download, not a change of state, and are not waited for.
const SETTLED = `
  const follows = (animation) => animation.animationName === 'autofill'
    || animation.transitionProperty === 'width' || animation.transitionProperty === '--p';
  const moving = document.getAnimations().some((animation) => ['running', 'paused'].includes(animation.playState)
    && !follows(animation) && animation.effect && animation.effect.getComputedTiming().iterations !== Infinity);
  if (moving) return false;
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))));`;
// The boxes of the elements named, in window pixels, grown to whole pixels.
const BOXES = `
  return arguments[0].map((selector) => {
    const node = document.querySelector(selector);
    if (!node) return null;
    const box = node.getBoundingClientRect();
    const x = Math.max(0, Math.floor(box.left));
    const y = Math.max(0, Math.floor(box.top));
    return { selector, x, y, w: Math.ceil(box.right) - x, h: Math.ceil(box.bottom) - y };
  });`;

export function windowId() {
  return execFileSync('xdotool', ['search', '--name', '^Nolt Bootstrapper$'], { encoding: 'utf8' })
    .trim().split('\n')[0];
}

// Where the window lies on the screen and how large it is, in the display's pixels.
export function windowGeometry() {
  const geometry = execFileSync('xdotool', ['getwindowgeometry', '--shell', windowId()], { encoding: 'utf8' });
  const value = (key) => Number(new RegExp(`${key}=(-?\\d+)`).exec(geometry)[1]);
  return { x: value('X'), y: value('Y'), w: value('WIDTH'), h: value('HEIGHT') };
}

// How many pixels of the box differ by more than anti-aliasing between two pictures.
function differingPixels(a, b, box) {
  const out = execFileSync('convert', [a, b, '-crop', `${box.w}x${box.h}+${box.x}+${box.y}`, '+repage',
    '-metric', 'AE', '-fuzz', '15%', '-compare', '-format', '%[distortion]', 'info:'], { encoding: 'utf8' });
  return Number(out.trim());
}

// How many pixels of the box are brighter than the page's dark ground: those of text and controls.
export function brightPixels(file, box) {
  const out = execFileSync('convert', [file, '-crop', `${box.w}x${box.h}+${box.x}+${box.y}`, '+repage',
    '-colorspace', 'Gray', '-threshold', '35%', '-format', '%[fx:mean*w*h]', 'info:'], { encoding: 'utf8' });
  return Number(out.trim());
}

// The mean brightness of the box, from 0 (black) to 1 (white).
export function meanBrightness(file, box) {
  const out = execFileSync('convert', [file, '-crop', `${box.w}x${box.h}+${box.x}+${box.y}`, '+repage',
    '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:'], { encoding: 'utf8' });
  return Number(out.trim());
}

// How much the brightness varies within the box (its standard deviation): high where a drawing
// or text stands on its ground, low over a smooth gradient.
export function brightnessSpread(file, box) {
  const out = execFileSync('convert', [file, '-crop', `${box.w}x${box.h}+${box.x}+${box.y}`, '+repage',
    '-colorspace', 'Gray', '-format', '%[fx:standard_deviation]', 'info:'], { encoding: 'utf8' });
  return Number(out.trim());
}

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export async function waitFor(what, test, { timeout = 30000, interval = 100 } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      last = await test();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await sleep(interval);
  }
  throw new Error(`timed out waiting for ${what} (last: ${last})`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// A private home with the XDG folders the program looks up, and the program as a .exe file.
export function makeWorld(program = path.join(bin, 'nolt-bootstrapper')) {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'nolt-e2e-'));
  const home = path.join(top, 'home');
  const dirs = {
    top,
    home,
    config: path.join(home, '.config'),
    data: path.join(home, '.local', 'share'),
    desktop: path.join(home, 'Desktop'),
    runtime: path.join(top, 'run'),
    content: path.join(top, 'content'),
    setup: path.join(top, 'setup'),
  };
  for (const dir of Object.values(dirs)) fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  // nginx's workers run as nobody and must reach the content.
  fs.chmodSync(top, 0o755);
  fs.chmodSync(dirs.content, 0o755);
  dirs.installDir = path.join(dirs.config, 'Nolt');
  dirs.program = path.join(dirs.setup, 'Nolt Bootstrapper Setup.exe');
  fs.copyFileSync(program, dirs.program);
  fs.chmodSync(dirs.program, 0o755);
  dirs.env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: dirs.config,
    XDG_DATA_HOME: dirs.data,
    XDG_DESKTOP_DIR: dirs.desktop,
    XDG_RUNTIME_DIR: dirs.runtime,
    PATH: `${bin}:${process.env.PATH}`,
  };
  return dirs;
}

export function makeContent(world, bigMiB = 16) {
  fs.rmSync(world.content, { recursive: true, force: true });
  execFileSync(path.join(bin, 'make-demo-build'),
    [world.content, path.join(bin, 'nolt-demo-app'), String(bigMiB)]);
  return JSON.parse(fs.readFileSync(path.join(world.content, 'version.json'), 'utf8'));
}

export function server(command, world, rate = '8m') {
  const args = command === 'start' ? ['start', world.content] : [command];
  execFileSync(path.join(root, 'scripts', 'demo-server'), args,
    { env: { ...process.env, DEMO_RATE: rate }, stdio: 'inherit' });
}

// Runs the program without the driver and waits for it: for the windowless and refused starts.
export function runProgram(world, args, timeout = 30000) {
  const result = spawnSync(world.program, args, { env: world.env, timeout, encoding: 'utf8' });
  return { status: result.status, stderr: result.stderr, stdout: result.stdout };
}

async function wd(base, method, route, body, timeout = 30000) {
  const response = await fetch(base + route, {
    method,
    signal: AbortSignal.timeout(timeout),
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) throw new Error(`${method} ${route}: ${JSON.stringify(json.value)}`);
  return json.value;
}

// One windowed start of the program under WebKitWebDriver.
export function startWindowed(world, extraArgs = []) {
  return startUnderDriver({ program: world.program, args: extraArgs, env: world.env, dir: world.top });
}

// Starts PROGRAM under WebKitWebDriver through a small wrapper that notes the start time, the
// process id and the exit status, which the driver does not report.
export async function startUnderDriver({ program, args = [], env = process.env, dir, waitForPage = true }) {
  const port = await freePort();
  const statusFile = path.join(dir, `status-${port}`);
  const startFile = path.join(dir, `start-${port}`);
  const wrapper = path.join(dir, `wrapper-${port}.sh`);
  const pidFile = path.join(dir, `pid-${port}`);
  const errFile = path.join(dir, `stderr-${port}`);
  fs.writeFileSync(wrapper, [
    '#!/bin/sh',
    `date +%s%N > "${startFile}"`,
    `"$NOLT_E2E_PROGRAM" "$@" 2>"${errFile}" &`,
    `echo $! > "${pidFile}"`,
    'wait $!',
    `echo $? > "${statusFile}"`,
    ''].join('\n'), { mode: 0o755 });
  const log = fs.openSync(path.join(dir, `driver-${port}.log`), 'w');
  const driver = spawn('WebKitWebDriver', [`--port=${port}`],
    { env: { ...env, NOLT_E2E_PROGRAM: program }, stdio: ['ignore', log, log] });
  fs.closeSync(log);
  const base = `http://127.0.0.1:${port}`;
  await waitFor('the web driver', async () => (await fetch(`${base}/status`)).ok, { timeout: 10000 });
  // A program built without automation never answers; say so instead of hanging.
  const session = await wd(base, 'POST', '/session', {
    capabilities: {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary: wrapper, args: ['--automation', ...args] } },
    },
  }, 60000).catch((error) => {
    driver.kill();
    throw new Error(`no WebDriver session with ${program} (built with NOLT_AUTOMATION=ON?): ${error.message}`);
  });
  const id = session.sessionId;
  const app = {
    statusFile,
    // The wall-clock time at which the program was started, in milliseconds since the epoch.
    startedAt: () => Number(BigInt(fs.readFileSync(startFile, 'utf8').trim()) / 1000000n),
    // The text as set, whether or not a reveal transition has made it visible yet.
    async text(selector) {
      return this.run('const node = document.querySelector(arguments[0]); return node ? node.textContent.trim() : null;', selector);
    },
    async run(script, ...args) {
      return wd(base, 'POST', `/session/${id}/execute/sync`, { script, args }).catch((error) => {
        if (!fs.existsSync(statusFile)) throw error;
        const status = fs.readFileSync(statusFile, 'utf8').trim();
        throw new Error(`the program has ended with status ${status}; its error output: ` +
          JSON.stringify(fs.readFileSync(errFile, 'utf8')));
      });
    },
    // A real left click in the middle of the element, through the X server, once the element is
    // where a user would see it: on screen, hit by a click at its centre, and no longer moving.
    async click(selector) {
      let previous = null;
      const rect = await waitFor(`${selector} to be clickable`, async () => {
        const current = await this.run(HIT_TEST, selector);
        const steady = current && previous && JSON.stringify(current) === JSON.stringify(previous);
        previous = current;
        return steady ? current : null;
      }, { timeout: 10000, interval: 80 });
      // The page's pixels are the window's, grown by the display's scale.
      const window = windowGeometry();
      const scale = window.w / rect.innerWidth;
      const x = window.x + Math.round(rect.x * scale);
      const y = window.y + Math.round(rect.y * scale);
      execFileSync('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
    },
    // The web view's own rendering of the page as it is at this moment, as PNG bytes.
    async pageImage() {
      return Buffer.from(await wd(base, 'GET', `/session/${id}/screenshot`), 'base64');
    },
    key(name) {
      execFileSync('xdotool', ['key', name]);
    },
    // A picture of the window (420 x 520) that shows the state the page is in. The X server's
    // pixels lag behind the page, more so on a busy machine. So once the page has settled, the
    // window is captured in bursts while STILL says that the page is in that state, and the
    // newest capture in which SHOWS(image) finds the state becomes the picture. When the page
    // leaves the state before any capture shows it, no picture is written and the result is false.
    async captureWhen(file, shows, still) {
      await waitFor('the page to settle', () => this.run(SETTLED), { timeout: 20000, interval: 50 });
      const window = windowId();
      const end = Date.now() + 30000;
      let count = 0;
      for (;;) {
        const burst = [];
        let inState = await still();
        while (inState && burst.length < 8) {
          const raw = `${file}.${count++}.xwd`;
          execFileSync('xwd', ['-id', window, '-silent', '-out', raw]);
          inState = await still();
          if (inState) burst.push(raw);
          else fs.rmSync(raw);
          await sleep(100);
        }
        const found = [...burst].reverse().find((raw) => shows(`xwd:${raw}`));
        if (found) execFileSync('convert', [`xwd:${found}`, file]);
        for (const raw of burst) fs.rmSync(raw);
        if (found) return true;
        if (!inState) return false;
        if (Date.now() > end) throw new Error(`the window never showed ${path.basename(file)}`);
      }
    },
    // As captureWhen, with the page's own rendering of the settled state as the judge: in the
    // boxes of SHOWN (selectors of the elements that carry the state) the window must match it.
    async screenshot(file, shown, still = async () => true) {
      await waitFor('the page to settle', () => this.run(SETTLED), { timeout: 20000, interval: 50 });
      if (!(await still())) return false;
      const reference = `${file}.page.png`;
      fs.writeFileSync(reference, await this.pageImage());
      const boxes = await this.run(BOXES, shown);
      try {
        if (!(await still())) return false;
        const missing = boxes.filter((box) => !box || box.w <= 0 || box.h <= 0);
        if (missing.length) throw new Error(`no box for ${JSON.stringify(shown)}: ${JSON.stringify(boxes)}`);
        // Anti-aliasing and the soft moving background shift a few pixels; another state many.
        return await this.captureWhen(file, (capture) => boxes.every((box) =>
          differingPixels(reference, capture, box) <= Math.max(4, box.w * box.h * 0.01)), still);
      } finally {
        fs.rmSync(reference);
      }
    },
    async exitStatus(timeout = 15000) {
      return Number(await waitFor('the program to end',
        () => fs.existsSync(statusFile) && fs.readFileSync(statusFile, 'utf8').trim(), { timeout }));
    },
    // Ends the session; a program still running after a failed test is stopped, so that its lock
    // does not refuse the next start.
    async close() {
      await wd(base, 'DELETE', `/session/${id}`).catch(() => {});
      driver.kill();
      if (!fs.existsSync(statusFile) && fs.existsSync(pidFile)) {
        try {
          process.kill(Number(fs.readFileSync(pidFile, 'utf8')), 'SIGTERM');
        } catch {
          // already gone
        }
        await waitFor('the program to stop', () => fs.existsSync(statusFile), { timeout: 10000 })
          .catch(() => {});
      }
    },
  };
  if (waitForPage) {
    await waitFor('the page', async () => (await app.text('#pill-text')).length > 0, { timeout: 20000 });
  }
  return app;
}

export function registryValues(world) {
  const result = spawnSync(path.join(bin, 'reg'),
    ['query', 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nolt'],
    { env: world.env, encoding: 'utf8' });
  return { status: result.status, out: result.stdout };
}

export function listFiles(folder) {
  if (!fs.existsSync(folder)) return [];
  return fs.readdirSync(folder, { recursive: true })
    .filter((name) => fs.statSync(path.join(folder, name)).isFile())
    .sort();
}
