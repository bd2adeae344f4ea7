// The page files and the element tree they give, before and after the scripts run; the logo.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, mkdtempSync, rmSync } from "node:fs";
import { inflateSync } from "node:zlib";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { pageSuite, openPage, newPage, load, settle, UI_DIR } from "./harness.mjs";

const suite = pageSuite();

// The markup alone: the two scripts are served empty.
async function markupOnly() {
  const opened = await openPage(suite.browser, suite.server, { clock: false, route: true });
  return opened;
}

// One line per element in document order: depth, tag, attributes (sorted), then its own text.
function outline(page) {
  return page.evaluate(() => {
    const lines = [];
    const walk = (node, depth) => {
      const attrs = [...node.attributes].map((a) => (a.value === "" ? a.name : `${a.name}=${a.value}`)).sort();
      const own = [...node.childNodes].filter((c) => c.nodeType === 3).map((c) => c.data.trim()).join("");
      lines.push("  ".repeat(depth) + [node.localName, ...attrs].join(" ") + (own ? ` "${own}"` : ""));
      for (const child of node.children) walk(child, depth + 1);
    };
    walk(document.body, 0);
    return lines.join("\n");
  });
}

const TREE = `body data-ui=idle
  div aria-hidden=true class=bg
    span class=blob b1
    span class=blob b2
    span class=blob b3
    span class=grid
    span class=noise
  div class=titlebar data-drag-region
    span class=titlebar-spacer
    button aria-label=Kapat class=win-btn id=close type=button
      svg aria-hidden=true viewBox=0 0 12 12
        path d=M2 2l8 8M10 2L2 10
  main class=stage
    div class=shell
      header class=head
        div class=orb
          span class=orb-glow
          span class=ring ring-track
          span class=ring ring-spin
          span class=ring ring-prog
          span class=orbit
            i
          img alt class=logo src=logo.png
        h1 "Nolt"
        p class=tag "Başlatıcı ve güncelleyici"
        span class=pill data-state=idle id=pill
          i
          span id=pill-text "Hazır"
      div aria-hidden=false class=reveal is-open is-settled id=view-main
        div class=reveal-inner
          div class=pad
            label class=lbl for=dir "Kurulum klasörü"
            div class=dir-row
              div class=dir-field
                svg aria-hidden=true viewBox=0 0 24 24
                  path d=M3 7.5A1.5 1.5 0 0 1 4.5 6h4l2 2h9A1.5 1.5 0 0 1 21 9.5v8A1.5 1.5 0 0 1 19.5 19h-15A1.5 1.5 0 0 1 3 17.5v-10z
                input id=dir readonly spellcheck=false type=text
              button class=btn ghost sm data-no-drag id=browse type=button "Değiştir"
            p class=hint id=hint "Eksik veya bozuk dosyalar CDN’den otomatik tamamlanır."
          div aria-hidden=false class=reveal is-open is-settled id=action
            div class=reveal-inner
              div class=pad
                button class=btn primary data-no-drag id=go type=button
                  span aria-hidden=true class=btn-fill
                  span class=btn-label "Kur / Güncelle"
                    svg aria-hidden=true viewBox=0 0 24 24
                      path d=M5 12h14M13 6l6 6-6 6
                p class=kbd-hint "ile hemen başlat"
                  kbd "Enter"
          div aria-hidden=true class=reveal id=progress inert
            div class=reveal-inner
              div class=pad
                div class=progress-head
                  span id=status "Başlatılıyor…"
                  span id=percent
                div class=bar is-indeterminate id=bar
                  i class=bar-fill id=bar-fill
                div class=row
                  span id=file-name "Bağlanılıyor…"
                  span id=file-bytes
                div class=row sub
                  span id=overall
                  span id=speed
                div class=err hidden id=err
                  strong id=err-title
                  p id=err-detail
                div class=cancel-wrap
                  button class=btn ghost wide data-no-drag id=cancel type=button "İptal"
      div aria-hidden=true class=reveal id=view-done inert
        div class=reveal-inner
          div class=pad done
            div class=done-badge
              svg aria-hidden=true class=check viewBox=0 0 60 60
                circle cx=30 cy=30 r=24
                path d=M18 31.5l8.5 8.5L42 24
            p class=done-title id=done-title "Kurulum tamamlandı"
            p class=done-msg id=done-msg "Nolt kullanıma hazır."
            div class=done-path id=done-path
            div class=done-actions
              button class=btn primary data-no-drag id=open type=button
                span class=btn-label "Nolt’i Aç"
              button class=btn link data-no-drag id=verify type=button "Yeniden doğrula"
  script src=app.js
  script src=ui.js`;

test("the page files: UTF-8 without a byte-order mark, CR LF line ends, nothing inline or remote", () => {
  for (const name of ["index.html", "app.js", "ui.js", "styles.css"]) {
    const bytes = readFileSync(join(UI_DIR, name));
    assert.notDeepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], name);
    const text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    assert.ok(text.includes("\r\n"), name);
    assert.equal(/[^\r]\n/.test(text) || text.startsWith("\n"), false, name + " has a bare LF");
    assert.equal(/\r(?!\n)/.test(text), false, name + " has a bare CR");
  }
  const html = readFileSync(join(UI_DIR, "index.html"), "utf8");
  assert.ok(html.startsWith("<!DOCTYPE html>"));
  assert.equal(/<style|style=|<script(?![^>]*\ssrc=)/i.test(html), false, "no inline style or script");
  assert.equal(/https?:|\/\//.test(html), false, "no remote address");
  const css = readFileSync(join(UI_DIR, "styles.css"), "utf8");
  assert.equal(/@import|@font-face/.test(css), false);
  const inline = css.match(/url\("data:image\/svg\+xml;utf8,[^"]*"\)/g) || [];
  assert.equal(inline.length, 1, "the noise picture");
  assert.equal(inline.reduce((rest, u) => rest.replace(u, ""), css).includes("url("), false, "no other picture");
});

test("the markup alone: element tree, head, texts and what shows before any script runs", async () => {
  const { page } = await markupOnly();
  assert.equal(await outline(page), TREE);
  const head = await page.evaluate(() => [document.documentElement.lang, document.doctype.name,
    ...[...document.head.children].map((n) => n.outerHTML)]);
  assert.deepEqual(head, ["tr", "html", '<meta charset="UTF-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1.0">', "<title>Nolt Bootstrapper</title>",
    '<link rel="stylesheet" href="styles.css">']);
  assert.equal(await page.$eval("p.kbd-hint", (p) => p.textContent), "Enter ile hemen başlat");
  assert.equal(await page.$eval("#go .btn-label", (p) => p.textContent), "Kur / Güncelle");
  const shown = await page.evaluate(() => Object.fromEntries(["pill", "dir", "browse", "hint", "go", "progress", "err", "view-done"]
    .map((id) => [id, document.getElementById(id).checkVisibility({ visibilityProperty: true })])));
  assert.deepEqual(shown, { pill: true, dir: true, browse: true, hint: true, go: true, progress: false, err: false, "view-done": false });
  const ids = await page.evaluate(() => [...document.querySelectorAll("[id]")].map((n) => n.id));
  assert.equal(ids.length, 28);
  assert.equal(new Set(ids).size, 28);
  assert.deepEqual(await page.$$eval("[data-drag-region]", (n) => n.map((e) => e.className)), ["titlebar"]);
  const dirField = await page.$eval("#dir", (d) => [d.value, d.placeholder, d.readOnly, d.spellcheck]);
  assert.deepEqual(dirField, ["", "", true, false]);
  await page.close();
});

test("the scripts mark every element outside the controls and drawings as a drag region, and nothing else", async () => {
  const { page, errors } = await openPage(suite.browser, suite.server);
  const marks = await page.evaluate(() => {
    const controls = "button, input, textarea, select, a, [data-no-drag]";
    // The second script is parsed after the controller has run; it is never displayed.
    const all = [...document.querySelectorAll("body, body *")].filter((n) => n.localName !== "script" || n.src.endsWith("/app.js"));
    // Drawings are never marked, so a press on an icon moves nothing.
    const wrong = all.filter((n) => n.hasAttribute("data-drag-region") !== (n instanceof HTMLElement && !n.closest(controls)));
    const name = (n) => n.localName + (n.id ? "#" + n.id : "") + (n.getAttribute("class") ? "." + n.getAttribute("class") : "");
    const marked = (sel) => [...document.querySelectorAll(sel)].map((n) => name(n) + "=" + n.hasAttribute("data-drag-region"));
    return { wrong: wrong.map(name), values: [...new Set(all.filter((n) => n.hasAttribute("data-drag-region")).map((n) => n.getAttribute("data-drag-region")))],
      yes: marked("body, .titlebar, .titlebar-spacer, main, .shell, .head, h1, .pill, label, .dir-row, .dir-field, #hint, #progress, .row, #err, .done-badge"),
      no: marked("#close, #close svg, #close path, #browse, #dir, #go, #go span, #go path, #cancel, #open, #verify, .dir-field svg, .dir-field path, .check, .check circle") };
  });
  assert.deepEqual(marks.wrong, []);
  assert.deepEqual(marks.values, [""]);
  assert.ok(marks.yes.every((m) => m.endsWith("=true")), marks.yes.join());
  assert.ok(marks.no.every((m) => m.endsWith("=false")), marks.no.join());
  assert.deepEqual(errors, []);
  await page.close();
});

// The host's message channel, as the host's bridge script expects it; it records each command.
function fakeHostChannel() {
  const posted = [];
  Object.defineProperty(window, "__posted", { value: posted });
  window.webkit = { messageHandlers: { nolt: { postMessage: (message) => {
    const { command } = JSON.parse(message);
    posted.push(command);
    const value = command === "get_config" ? { installDir: "C:\\Nolt" } : null;
    return Promise.resolve(JSON.stringify({ ok: true, value }));
  } } } };
}

test("with the host's own bridge script, a press moves the window only from the marked places", async () => {
  const { page, errors } = await newPage(suite.browser);
  await page.addInitScript(fakeHostChannel);
  await page.addInitScript({ content: readFileSync(join(UI_DIR, "..", "src", "host", "bridge", "core.js"), "utf8") });
  await load(page, suite.server, { noBridge: true });
  assert.equal(await page.$eval("#dir", (d) => d.value), "C:\\Nolt", "the page talks through the host's bridge");
  const cases = [
    [".titlebar-spacer", "span", true], ["#hint", "p", true], ["#pill-text", "span", true], ["h1", "h1", true],
    [".lbl", "label", true], [".tag", "p", true],
    ["#close", "path", false], [".dir-field svg", "path", false], ["#dir", "input", false], ["#browse", "button", false],
    ["#go .btn-label", "span", false],
  ];
  for (const [selector, hit, drags] of cases) {
    const point = await page.evaluate((sel) => {
      const n = document.querySelector(sel);
      const r = n.getBoundingClientRect();
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      return { x, y, hit: document.elementFromPoint(x, y).localName };
    }, selector);
    assert.equal(point.hit, hit, selector);
    const before = (await page.evaluate(() => window.__posted.length));
    await page.mouse.move(point.x, point.y);
    await page.mouse.down();
    await page.mouse.up();
    await settle(page);
    const sent = (await page.evaluate((n) => window.__posted.slice(n), before)).filter((c) => c.startsWith("window:"));
    assert.deepEqual(sent, drags ? ["window:start_dragging"] : [], selector);
  }
  const spacer = await page.$eval(".titlebar-spacer", (n) => { const r = n.getBoundingClientRect(); return [r.left + 5, r.top + 5]; });
  const before = await page.evaluate(() => window.__posted.length);
  await page.mouse.dblclick(spacer[0], spacer[1]);
  await settle(page);
  const sent = (await page.evaluate((n) => window.__posted.slice(n), before)).filter((c) => c.startsWith("window:"));
  assert.deepEqual(sent, ["window:start_dragging", "window:internal_toggle_maximize"]);
  assert.deepEqual(errors, []);
  await page.close();
});

test("with the host's own bridge script, a press on the completion badge's drawing moves no window", async () => {
  const { page, errors } = await newPage(suite.browser);
  await page.addInitScript(fakeHostChannel);
  await page.addInitScript({ content: readFileSync(join(UI_DIR, "..", "src", "host", "bridge", "core.js"), "utf8") });
  await load(page, suite.server, { noBridge: true });
  await page.evaluate(() => window.__noltDeliver([["boot:event", { type: "ready", dir: "C:\\Nolt" }]]));
  await page.clock.runFor(450);
  // The ripple ring grows over the badge after 520 ms and keeps its end state: press before and after.
  for (const wait of [100, 2200]) {
    await page.screenshot();
    await new Promise((r) => setTimeout(r, wait));
    const point = await page.$eval(".done-badge", (n) => {
      const r = n.getBoundingClientRect();
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      return { x, y, hit: document.elementFromPoint(x, y).localName };
    });
    assert.ok(["svg", "circle", "path"].includes(point.hit), point.hit);
    const before = await page.evaluate(() => window.__posted.length);
    await page.mouse.move(point.x, point.y);
    await page.mouse.down();
    await page.mouse.up();
    await settle(page);
    const sent = (await page.evaluate((n) => window.__posted.slice(n), before)).filter((c) => c.startsWith("window:"));
    assert.deepEqual(sent, [], `after ${wait} ms`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test("the page asks for its five files and nothing else", async () => {
  suite.server.requests.length = 0;
  const { page } = await openPage(suite.browser, suite.server, { clock: false });
  await page.waitForLoadState("networkidle");
  // Chromium asks for a favicon by itself; the page names none.
  const asked = [...new Set(suite.server.requests)].filter((r) => r !== "/favicon.ico").sort();
  assert.deepEqual(asked, ["/app.js", "/index.html", "/logo.png", "/styles.css", "/ui.js"].sort());
  await page.close();
});

function pngChunks(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const chunks = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    chunks.push({ type: bytes.toString("ascii", at + 4, at + 8), data: bytes.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return chunks;
}

test("logo.png: 2048 × 2048 RGBA, three chunks, transparent ground, an opaque centred mark", () => {
  const bytes = readFileSync(join(UI_DIR, "logo.png"));
  const chunks = pngChunks(bytes);
  assert.deepEqual(chunks.map((c) => c.type), ["IHDR", "IDAT", "IEND"]);
  const ihdr = chunks[0].data;
  assert.deepEqual([ihdr.readUInt32BE(0), ihdr.readUInt32BE(4), ihdr[8], ihdr[9], ihdr[10], ihdr[11], ihdr[12]], [2048, 2048, 8, 6, 0, 0, 0]);
  const raw = inflateSync(chunks[1].data);
  const stride = 2048 * 4 + 1;
  assert.equal(raw.length, stride * 2048);
  let minX = 2048, maxX = -1, minY = 2048, maxY = -1, partial = 0;
  for (let y = 0; y < 2048; y++) {
    assert.equal(raw[y * stride], 0, "rows are unfiltered, so alpha can be read directly");
    for (let x = 0; x < 2048; x++) {
      const a = raw[y * stride + 1 + x * 4 + 3];
      if (a !== 0 && a !== 255) partial++;
      if (a === 255) {
        minX = Math.min(minX, x); maxX = Math.max(maxX, x); minY = Math.min(minY, y); maxY = Math.max(maxY, y);
      }
    }
  }
  assert.equal(partial, 0, "the mark is drawn in fully opaque pixels");
  const w = maxX - minX + 1, h = maxY - minY + 1;
  assert.ok(Math.abs(w / 2048 - 0.5) < 0.05, "about half as wide: " + w);
  assert.ok(Math.abs(h / 2048 - 0.6) < 0.05, "about three fifths as high: " + h);
  assert.ok(Math.abs((minX + maxX) / 2 - 1023.5) < 8 && Math.abs((minY + maxY) / 2 - 1023.5) < 8, "centred");
});

test("logo.png is what the logo tool makes", () => {
  const dir = mkdtempSync(join(tmpdir(), "nolt-logo-"));
  try {
    const out = join(dir, "logo.png");
    execFileSync(process.execPath, [join(UI_DIR, "..", "tools", "logo", "make-logo.mjs"), out]);
    assert.ok(readFileSync(out).equals(readFileSync(join(UI_DIR, "logo.png"))));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
