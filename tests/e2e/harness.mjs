// Drives the real program under Xvfb: a private home, the Windows-tool stand-ins first on PATH,
// the demo content server, and WebKitWebDriver to read the page. Clicks are real X events.
import { spawn, execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const root = path.resolve(import.meta.dirname, '../..');
export const bin = path.join(root, 'build', 'bin');
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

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
export function makeWorld() {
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
  fs.copyFileSync(path.join(bin, 'nolt-bootstrapper'), dirs.program);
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

async function wd(base, method, route, body) {
  const response = await fetch(base + route, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) throw new Error(`${method} ${route}: ${JSON.stringify(json.value)}`);
  return json.value;
}

// One windowed start of the program under WebKitWebDriver. The driver starts a small wrapper that
// records the program's exit status, since the driver does not report it.
export async function startWindowed(world, extraArgs = []) {
  const port = await freePort();
  const statusFile = path.join(world.top, `status-${port}`);
  const wrapper = path.join(world.top, `wrapper-${port}.sh`);
  fs.writeFileSync(wrapper,
    `#!/bin/sh\n"$NOLT_E2E_PROGRAM" "$@"\necho $? > "${statusFile}"\n`, { mode: 0o755 });
  const driver = spawn('WebKitWebDriver', [`--port=${port}`],
    { env: { ...world.env, NOLT_E2E_PROGRAM: world.program }, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  await waitFor('the web driver', async () => (await fetch(`${base}/status`)).ok, { timeout: 10000 });
  const session = await wd(base, 'POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary: wrapper, args: ['--automation', ...extraArgs] },
      },
    },
  });
  const id = session.sessionId;
  const app = {
    world,
    statusFile,
    async find(selector) {
      const element = await wd(base, 'POST', `/session/${id}/element`,
        { using: 'css selector', value: selector });
      return element[ELEMENT];
    },
    // The text as set, whether or not a reveal transition has made it visible yet.
    async text(selector) {
      return this.run('const node = document.querySelector(arguments[0]); return node ? node.textContent.trim() : null;', selector);
    },
    async run(script, ...args) {
      return wd(base, 'POST', `/session/${id}/execute/sync`, { script, args });
    },
    // A real left click in the middle of the element, through the X server.
    async click(selector) {
      const rect = await wd(base, 'GET', `/session/${id}/element/${await this.find(selector)}/rect`);
      const window = execFileSync('xdotool', ['search', '--name', '^Nolt Bootstrapper$'],
        { encoding: 'utf8' }).trim().split('\n')[0];
      const geometry = execFileSync('xdotool', ['getwindowgeometry', '--shell', window],
        { encoding: 'utf8' });
      const x = Number(/X=(\d+)/.exec(geometry)[1]) + Math.round(rect.x + rect.width / 2);
      const y = Number(/Y=(\d+)/.exec(geometry)[1]) + Math.round(rect.y + rect.height / 2);
      execFileSync('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
    },
    key(name) {
      execFileSync('xdotool', ['key', name]);
    },
    screenshot(file) {
      execFileSync('import', ['-window', 'root', file]);
    },
    async exitStatus(timeout = 15000) {
      return Number(await waitFor('the program to end',
        () => fs.existsSync(statusFile) && fs.readFileSync(statusFile, 'utf8').trim(), { timeout }));
    },
    async close() {
      await wd(base, 'DELETE', `/session/${id}`).catch(() => {});
      driver.kill();
    },
  };
  await waitFor('the page', async () => (await app.text('#pill-text')).length > 0, { timeout: 20000 });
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
