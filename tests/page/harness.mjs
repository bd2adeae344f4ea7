// Serves ui/ on 127.0.0.1, drives Debian's Chromium and gives each page a fake bridge that
// records command calls and can send "boot:event" payloads.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { before, after, afterEach } from "node:test";
import assert from "node:assert/strict";

export const UI_DIR = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "ui");
const TYPES = { html: "text/html", js: "text/javascript", css: "text/css", png: "image/png" };
const PAGE_FILES = ["/index.html", "/app.js", "/ui.js", "/styles.css", "/logo.png"];

export async function startServer() {
  const requests = [];
  const server = createServer(async (req, res) => {
    const path = req.url.split("?")[0];
    requests.push(path);
    if (!PAGE_FILES.includes(path)) {
      res.writeHead(404).end();
      return;
    }
    const body = await readFile(join(UI_DIR, path.slice(1)));
    res.writeHead(200, { "content-type": TYPES[path.split(".").pop()] }).end(body);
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

// Runs in the page before its scripts; the fake's setup comes in the page address. `answers` maps
// a command to {value}, {error} or {defer: true}; a deferred call waits until the test settles it.
function installFakeBridge() {
  const setup = JSON.parse(new URLSearchParams(location.search).get("setup") || "{}");
  const answers = setup.answers || {};
  const calls = [];
  const handlers = [];
  const pending = {};
  const later = (name) => new Promise((resolve, reject) => (pending[name] = { resolve, reject }));
  const answer = (name, args) => {
    calls.push(args === undefined ? { name } : { name, args });
    const a = answers[name];
    if (a && a.defer) return later(name);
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
  // Chromium normalises a style width when it is read back, so the fill's widths are recorded as
  // written, on the element that the page looks up.
  const widths = [];
  Object.defineProperty(window, "__widths", { value: widths });
  const byId = Document.prototype.getElementById;
  Document.prototype.getElementById = function (id) {
    const node = byId.call(this, id);
    if (id === "bar-fill" && node && !node.__spied) {
      node.__spied = true;
      const style = node.style;
      Object.defineProperty(style, "width", {
        get: () => style.getPropertyValue("width"),
        set: (v) => {
          widths.push(v);
          style.setProperty("width", v);
        },
      });
    }
    return node;
  };
  if (setup.noBridge) return;
  const bridge = {
    invoke: (command, args) => answer(command, args),
    closeWindow: () => answer("closeWindow"),
  };
  if (!setup.noListen) {
    // The subscription is in place at once; a deferred listen only holds back its promise.
    bridge.listen = (event, handler) => {
      handlers.push(handler);
      const a = answers.listen;
      calls.push({ name: "listen", args: event });
      if (a && a.defer) return later("listen");
      if (a && "error" in a) {
        handlers.pop();
        return Promise.reject(a.error);
      }
      return Promise.resolve(() => {});
    };
  }
  if (!setup.noDialog) bridge.dialog = { open: (options) => answer("dialog.open", options) };
  // The host's word that the page is on the screen, only where a test asks for it.
  if (answers.onScreen) bridge.onScreen = () => answer("onScreen");
  window.noltBridge = bridge;
}

// A page with the fake bridge and a clock that stands still unless a test moves it.
export async function newPage(browser, { reducedMotion = "no-preference", clock = true } = {}) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.emulateMedia({ reducedMotion });
  if (clock) {
    await page.clock.install({ time: new Date("2026-01-01T00:00:00Z") });
    await page.clock.pauseAt(new Date("2026-01-01T00:00:10Z"));
  }
  await page.addInitScript(installFakeBridge);
  return { page, errors };
}

// Loads the page afresh with this setup of the fake; get_config answers an install folder unless
// told otherwise.
export async function load(page, server, { answers = {}, noBridge = false, noListen = false, noDialog = false } = {}) {
  const setup = { answers: { get_config: { value: { installDir: DEFAULT_DIR } }, ...answers }, noBridge, noListen, noDialog };
  await page.goto(server.url + "?setup=" + encodeURIComponent(JSON.stringify(setup)));
  await settle(page);
  return page;
}

export const DEFAULT_DIR = "C:\\Users\\ayse\\AppData\\Roaming\\Nolt";

// `route` serves the two scripts empty, so that the markup shows as it is before any script.
export async function openPage(browser, server, options = {}) {
  const opened = await newPage(browser, options);
  if (options.route) await opened.page.route(/\/(app|ui)\.js$/, (r) => r.fulfill({ contentType: "text/javascript", body: "" }));
  await load(opened.page, server, options);
  return opened;
}

// Each evaluation is a task of its own, so the page's pending promise callbacks have run by then.
export async function settle(page) {
  for (let i = 0; i < 2; i++) await page.evaluate(() => 0);
}

export async function tick(page, ms) {
  await page.clock.runFor(ms);
  await settle(page);
}

export const widths = (page) => page.evaluate(() => [...window.__widths]);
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

// The hooks every page suite shares: one server and one browser per file, and one page per test
// that must end without a page error. `fresh(options)` loads the test's page afresh.
export function pageSuite({ setup } = {}) {
  const suite = { server: null, browser: null, current: null };
  before(async () => {
    suite.server = await startServer();
    suite.browser = await startBrowser();
    if (setup) await setup();
  });
  after(async () => {
    await suite.browser.close();
    await suite.server.close();
  });
  afterEach(async () => {
    if (!suite.current) return;
    const { page, errors } = suite.current;
    suite.current = null;
    await page.close();
    assert.deepEqual(errors, [], "the page threw");
  });
  suite.fresh = async (options = {}) => {
    if (!suite.current) suite.current = await newPage(suite.browser, options);
    return load(suite.current.page, suite.server, options);
  };
  return suite;
}
