// Serves ui/ on 127.0.0.1, drives Debian's Chromium and gives each page a fake bridge that
// records command calls and can send "boot:event" payloads.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const UI_DIR = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "ui");
const TYPES = { html: "text/html", js: "text/javascript", css: "text/css", png: "image/png" };
const PAGE_FILES = ["/index.html", "/app.js", "/ui.js", "/styles.css", "/logo.png"];

export async function startServer() {
  const requests = [];
  const server = createServer(async (req, res) => {
    requests.push(req.url);
    if (!PAGE_FILES.includes(req.url)) {
      res.writeHead(404).end();
      return;
    }
    const body = await readFile(join(UI_DIR, req.url.slice(1)));
    res.writeHead(200, { "content-type": TYPES[req.url.split(".").pop()] }).end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/index.html`, requests, close: () => new Promise((r) => server.close(r)) };
}

export async function startBrowser() {
  const profile = await mkdtemp(join(tmpdir(), "nolt-page-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: 420, height: 520 },
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  return {
    context,
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// Runs in the page before its scripts. `answers` maps a command to {value}, {error} or
// {defer: true}; a deferred call waits until the test settles it with settle().
function installFakeBridge(setup) {
  const calls = [];
  const handlers = [];
  const pending = {};
  const answer = (name, args) => {
    calls.push(args === undefined ? { name } : { name, args });
    const a = setup.answers[name];
    if (a && a.defer) return new Promise((resolve, reject) => (pending[name] = { resolve, reject }));
    if (a && "error" in a) return Promise.reject(a.error);
    return Promise.resolve(a ? a.value : null);
  };
  const fake = {
    calls,
    emit: (payload) => handlers.forEach((h) => h({ event: "boot:event", id: 1, payload })),
    settle: (name, ok, value) => {
      const p = pending[name];
      delete pending[name];
      if (p) (ok ? p.resolve : p.reject)(value);
      return Boolean(p);
    },
  };
  Object.defineProperty(window, "__fake", { value: fake });
  if (setup.noBridge) return;
  const bridge = {
    invoke: (command, args) => answer(command, args),
    closeWindow: () => answer("closeWindow"),
  };
  if (!setup.noListen) {
    bridge.listen = (event, handler) => {
      calls.push({ name: "listen", args: event });
      if (setup.answers.listen && "error" in setup.answers.listen) return Promise.reject(setup.answers.listen.error);
      handlers.push(handler);
      return Promise.resolve(() => {});
    };
  }
  if (!setup.noDialog) bridge.dialog = { open: (options) => answer("dialog.open", options) };
  window.noltBridge = bridge;
}

// A fresh page with a fake clock. `answers` as above; get_config answers an install folder unless
// told otherwise.
export async function openPage(browser, server, { answers = {}, noBridge = false, noListen = false, noDialog = false,
  reducedMotion = "no-preference", clock = true } = {}) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.emulateMedia({ reducedMotion });
  if (clock) await page.clock.install({ time: new Date("2026-01-01T00:00:00Z") });
  const setup = { answers: { get_config: { value: { installDir: "C:\\Users\\ayse\\AppData\\Roaming\\Nolt" } }, ...answers },
    noBridge, noListen, noDialog };
  await page.addInitScript(installFakeBridge, setup);
  await page.goto(server.url);
  await settle(page);
  return { page, errors };
}

// Lets pending promise callbacks of the page run.
export async function settle(page) {
  for (let i = 0; i < 3; i++) await page.evaluate(() => new Promise((r) => setTimeout(r, 0)).catch(() => {}));
}

export async function tick(page, ms) {
  await page.clock.runFor(ms);
  await settle(page);
}

export const calls = (page) => page.evaluate(() => window.__fake.calls.map((c) => ({ ...c })));
export const callNames = async (page) => (await calls(page)).map((c) => c.name);
export async function emit(page, ...payloads) {
  for (const p of payloads) await page.evaluate((payload) => window.__fake.emit(payload), p);
  await settle(page);
}
export async function answerLater(page, name, ok, value) {
  const found = await page.evaluate(([n, o, v]) => window.__fake.settle(n, o, v), [name, ok, value]);
  await settle(page);
  return found;
}

// What the page shows, in one read.
export function view(page) {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const open = (id) => $(id).classList.contains("is-open");
    return {
      pill: $("pill").dataset.state + " " + $("pill-text").textContent,
      hint: $("hint").textContent,
      counting: $("go").classList.contains("is-counting"),
      busy: document.body.classList.contains("is-busy"),
      browseDisabled: $("browse").disabled,
      main: open("view-main"),
      action: open("action"),
      progress: open("progress"),
      done: open("view-done"),
      status: $("status").textContent,
      percent: $("percent").textContent,
      bar: [...$("bar").classList].filter((c) => c !== "bar").sort().join(" "),
      width: $("bar-fill").style.width,
      fileName: $("file-name").textContent,
      fileTitle: $("file-name").title,
      fileBytes: $("file-bytes").textContent,
      overall: $("overall").textContent,
      speed: $("speed").textContent,
      errShown: !$("err").hidden,
      errTitle: $("err-title").textContent,
      errDetail: $("err-detail").textContent,
      errTip: $("err").title,
      cancel: $("cancel").textContent,
      cancelDisabled: $("cancel").disabled,
      retry: $("cancel").classList.contains("is-retry"),
      dir: $("dir").value,
      doneTitle: $("done-title").textContent,
      doneMsg: $("done-msg").textContent,
      doneMsgError: $("done-msg").classList.contains("is-error"),
      donePath: $("done-path").textContent,
      open: $("open").textContent,
      openDisabled: $("open").disabled,
      ui: document.body.dataset.ui,
      p: document.body.style.getPropertyValue("--p"),
    };
  });
}
