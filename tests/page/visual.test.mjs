// The visual sync of ui.js, the style sheet's sizes and states, reduced motion, and screenshots of
// each phase (saved in tests/page/shots/ to be looked at).
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { pageSuite, newPage, load, tick, emit, settle, UI_DIR } from "./harness.mjs";
import { CUT_OFF } from "./fit.mjs";

const SHOTS = join(dirname(fileURLToPath(import.meta.url)), "shots");
const realWait = (ms) => new Promise((r) => setTimeout(r, ms));
// Headless Chromium here starts pending CSS animations only when it draws a frame; a screenshot
// draws one.
const drawFrame = async (page) => {
  await page.screenshot();
  await realWait(50);
};
const suite = pageSuite({ setup: () => mkdirSync(SHOTS, { recursive: true }) });
const { fresh } = suite;

// ui.js alone on the markup: app.js is served empty, so the test sets the watched attributes itself.
async function uiOnly(markup = (html) => html) {
  suite.current = await newPage(suite.browser);
  const html = markup(readFileSync(join(UI_DIR, "index.html"), "utf8"));
  await suite.current.page.route(/\/app\.js$/, (r) => r.fulfill({ contentType: "text/javascript", body: "" }));
  await suite.current.page.route(/\/index\.html/, (r) => r.fulfill({ contentType: "text/html", body: html }));
  return load(suite.current.page, suite.server);
}
const body = (page) => page.evaluate(() => [document.body.dataset.ui, document.body.style.getPropertyValue("--p")]);

test("ui.js: --p follows the fill's inline width", async () => {
  const page = await uiOnly();
  assert.deepEqual(await body(page), ["idle", "0"]);
  for (const [style, p] of [["width: 100%", "1"], ["width: 37.25%", "0.3725"], ["", "0"], ["width: 150%", "1"],
    ["width: -20%", "0"], ["width: 0.5%", "0.005"], ["width: auto", "0"], ["width: 12px", "0.12"]]) {
    await page.evaluate((s) => document.getElementById("bar-fill").setAttribute("style", s), style);
    assert.equal((await body(page))[1], p, style);
  }
});

test("ui.js: data-ui from the open panels and the bar's mode, error above done above indeterminate", async () => {
  const page = await uiOnly();
  const cases = [
    [[], "is-indeterminate", "idle"],
    [["progress"], "is-indeterminate", "indet"],
    [["progress"], "", "det"],
    [["progress"], "is-done", "done"],
    [["progress"], "is-error", "error"],
    [["progress"], "is-error is-done is-indeterminate", "error"],
    [["progress"], "is-done is-indeterminate", "done"],
    [["view-done"], "is-error", "done"],
    [["progress", "view-done"], "is-error", "done"],
    [[], "is-error", "idle"],
  ];
  for (const [openPanels, mode, ui] of cases) {
    await page.evaluate(([o, m]) => {
      for (const id of ["progress", "view-done"]) document.getElementById(id).classList.toggle("is-open", o.includes(id));
      document.getElementById("bar").className = ("bar " + m).trim();
    }, [openPanels, mode]);
    assert.equal((await body(page))[0], ui, JSON.stringify([openPanels, mode]));
  }
});

test("ui.js: writes data-ui only on a change and ignores elements it does not watch", async () => {
  const page = await uiOnly();
  const writes = await page.evaluate(async () => {
    const seen = [];
    new MutationObserver((r) => r.forEach((m) => seen.push(document.body.dataset.ui))).observe(document.body, { attributeFilter: ["data-ui"] });
    const fill = document.getElementById("bar-fill");
    for (const w of ["10%", "20%", "30%"]) {
      fill.style.width = w;
      await Promise.resolve();
    }
    document.getElementById("action").classList.remove("is-open");
    document.getElementById("view-main").classList.remove("is-open");
    await Promise.resolve();
    return seen;
  });
  assert.deepEqual(writes, []);
  assert.deepEqual(await body(page), ["idle", "0.3"]);
});

test("ui.js: with a watched element missing it leaves the body alone", async () => {
  for (const id of ["bar", "bar-fill", "progress", "view-done"]) {
    const page = await uiOnly((html) => html.replace(`id="${id}"`, `id="${id}-gone"`));
    await page.evaluate((gone) => {
      document.getElementById(gone === "progress" ? "progress-gone" : "progress").classList.add("is-open");
      document.getElementById(gone === "bar-fill" ? "bar-fill-gone" : "bar-fill").style.width = "50%";
    }, id);
    await settle(page);
    assert.deepEqual(await body(page), ["idle", ""], id);
    await page.close();
    suite.current = null;
  }
});

test("with the controller: leaving the finished view turns data-ui to indet in one step; a cancel to idle", async () => {
  const page = await fresh();
  await emit(page, { type: "ready", dir: "x" });
  await tick(page, 450);
  assert.deepEqual(await body(page), ["done", "1"]);
  const seen = await page.evaluate(async () => {
    const values = [];
    new MutationObserver(() => values.push(document.body.dataset.ui)).observe(document.body, { attributeFilter: ["data-ui"] });
    document.getElementById("verify").click();
    await Promise.resolve();
    return values;
  });
  assert.deepEqual(seen, ["indet"], "no passing state between done and indet");
  assert.deepEqual(await body(page), ["indet", "0"]);
  await emit(page, { type: "status", text: "İptal edildi" });
  assert.deepEqual(await body(page), ["idle", "0"]);
  await page.evaluate(() => document.getElementById("go").click());
  await emit(page, { type: "error", message: "x" });
  assert.deepEqual(await body(page), ["error", "1"], "a failure before any plan shows a full red ring");
});

test("style sheet: sizes of the layout; the orb's drawing scales with it where a phase needs the room", async () => {
  const page = await fresh();
  await page.evaluate(() => document.getElementById("go").click());
  await emit(page, { type: "plan", total: 2 });
  await tick(page, 500);
  await drawFrame(page);
  await realWait(700);
  const sizes = await page.evaluate(() => {
    // Layout sizes, before the transforms of the running animations.
    const box = (sel) => {
      const n = document.querySelector(sel);
      if (n instanceof HTMLElement) return [n.offsetWidth, n.offsetHeight];
      const c = getComputedStyle(n);
      return [parseFloat(c.width), parseFloat(c.height)];
    };
    const cs = (sel, prop) => getComputedStyle(document.querySelector(sel)).getPropertyValue(prop);
    // The stage's room for the column is its content box; its padding runs to the window's edges.
    const content = (sel) => {
      const n = document.querySelector(sel);
      const c = getComputedStyle(n);
      return [n.clientWidth - parseFloat(c.paddingLeft) - parseFloat(c.paddingRight),
        n.clientHeight - parseFloat(c.paddingTop) - parseFloat(c.paddingBottom), n.offsetWidth, n.offsetHeight];
    };
    return {
      titlebar: box(".titlebar"), close: box("#close"), closeIcon: box("#close svg"), stage: content(".stage"), shell: box(".shell"),
      orb: box(".orb"), logo: box(".logo"), glow: box(".orb-glow"), orbit: box(".orbit"), dot: box(".orbit i"),
      dirRow: box(".dir-row"), folderIcon: box(".dir-field svg"), browse: box("#browse"), go: box("#go"), bar: box("#bar"),
      cancel: box("#cancel"), badge: box(".done-badge"), open: box("#open"), verify: box("#verify"),
      h1: cs("h1", "font-size") + " " + cs("h1", "font-weight"), percent: cs("#percent", "font-size"),
      font: cs("body", "font-family"), donePathFont: cs("#done-path", "font-family"),
      bodySelect: cs("body", "user-select"), overflow: cs("body", "overflow"), bgPointer: cs(".bg", "pointer-events"),
      layers: [cs(".bg", "z-index"), cs(".stage", "z-index"), cs(".titlebar", "z-index")].join(),
    };
  });
  assert.deepEqual(sizes, {
    titlebar: [420, 42], close: [30, 30], closeIcon: [12, 12], stage: [372, 448, 420, 520], shell: [372, sizes.shell[1]],
    orb: [108, 108], logo: [68, 68], glow: [152, 152], orbit: [126, 126], dot: [5, 5],
    dirRow: [372, 52], folderIcon: [16, 16], browse: [sizes.browse[0], 38], go: [372, 50], bar: [372, 6],
    cancel: [372, 44], badge: [58, 58], open: [372, 50], verify: [sizes.verify[0], 34],
    h1: "34px 800", percent: "46px",
    font: '"Segoe UI Variable Display", "Segoe UI", Inter, system-ui, -apple-system, sans-serif',
    donePathFont: '"Cascadia Code", Consolas, monospace',
    bodySelect: "none", overflow: "hidden", bgPointer: "none", layers: "0,1,10",
  });
  // The error state and the start view draw a smaller orb, its logo, glow and orbit in proportion.
  const orbOf = () => page.evaluate(() => [".orb", ".logo", ".orb-glow", ".orbit"].map((sel) =>
    Math.round(parseFloat(getComputedStyle(document.querySelector(sel)).width))));
  await emit(page, { type: "error", message: "x" });
  await drawFrame(page);
  await realWait(700);
  assert.deepEqual(await orbOf(), [72, 45, 101, 84]);
  const colours = await page.evaluate(() => {
    const cs = (sel) => getComputedStyle(document.querySelector(sel)).color;
    return [cs("#percent"), cs("#cancel"), cs("#pill")];
  });
  assert.deepEqual(colours, ["rgb(251, 113, 133)", "rgb(110, 231, 197)", "rgb(251, 113, 133)"]);
  await load(page, suite.server);
  await drawFrame(page);
  await realWait(700);
  assert.deepEqual(await orbOf(), [80, 50, 113, 93]);
});

test("style sheet: the indeterminate fill is 38 % wide whatever its inline width; hidden error boxes stay hidden", async () => {
  const page = await fresh();
  await page.evaluate(() => document.getElementById("go").click());
  await tick(page, 500);
  await realWait(600);
  const r = await page.evaluate(() => {
    const fill = document.getElementById("bar-fill");
    fill.style.width = "90%";
    const err = document.getElementById("err");
    err.style.display = "block";
    return [fill.getBoundingClientRect().width / document.getElementById("bar").getBoundingClientRect().width,
      getComputedStyle(err).display, getComputedStyle(document.getElementById("percent"), "::before").content];
  });
  assert.ok(Math.abs(r[0] - 0.38) < 0.001, String(r[0]));
  assert.equal(r[1], "none");
  assert.equal(r[2], '"•••"');
});

test("reduced motion: every animation and transition takes 1 ms; the finished view shows the drawn check at once", async () => {
  const motion = async (reducedMotion) => {
    suite.current = await newPage(suite.browser, { reducedMotion });
    const page = await load(suite.current.page, suite.server);
    await emit(page, { type: "ready", dir: "x" });
    await tick(page, 450);
    await drawFrame(page);
    const r = await page.evaluate(() => {
      const cs = (sel, pseudo) => getComputedStyle(document.querySelector(sel), pseudo);
      return {
        shell: [cs(".shell").animationDuration, cs(".shell").animationIterationCount],
        spin: cs(".orbit").animationIterationCount,
        glow: cs(".orb-glow").animationDuration,
        reveal: cs("#view-done").transitionDuration,
        delays: cs("#view-done").transitionDelay + " " + cs(".check path").animationDelay,
        tickTiming: cs(".check path").animationDuration + " " + cs(".check path").animationDelay,
        fillAfter: cs(".bar-fill", "::after").animationDuration,
        tick: cs(".check path").strokeDashoffset,
        circle: cs(".check circle").strokeDashoffset,
        doneOpacity: cs("#view-done").opacity,
      };
    });
    await suite.current.page.close();
    suite.current = null;
    return r;
  };
  const reduced = await motion("reduce");
  assert.deepEqual(reduced, {
    shell: ["0.001s", "1"], spin: "1", glow: "0.001s", reveal: "0.001s", delays: "0s 0s", tickTiming: "0.001s 0s", fillAfter: "0.001s", tick: "0px", circle: "0px", doneOpacity: "1",
  });
  const normal = await motion("no-preference");
  assert.deepEqual(normal.shell, ["0.7s", "1"]);
  assert.equal(normal.glow, "4.5s");
  assert.equal(normal.spin, "infinite");
  assert.equal(normal.tickTiming, "0.38s 0.42s");
  assert.equal(normal.reveal, "0.44s, 0.32s, 0.44s, 0s");
});

test("reduced motion: the countdown fill is full at once while the timer runs on", async () => {
  suite.current = await newPage(suite.browser, { reducedMotion: "reduce" });
  const page = await load(suite.current.page, suite.server);
  await drawFrame(page);
  const scale = await page.evaluate(() => new DOMMatrix(getComputedStyle(document.querySelector("#go .btn-fill")).transform).a);
  assert.equal(scale, 1);
  await tick(page, 2200);
  assert.equal(await page.$eval("#pill-text", (p) => p.textContent), "Kontrol ediliyor");
});

const cutOff = (page) => page.evaluate(`(() => {${CUT_OFF}})()`);

// Lands every running transition and one-off animation on its end, so that the layout is the
// phase's own; the countdown's fill keeps running.
const landAnimations = (page) => page.evaluate(() => {
  for (const a of document.getAnimations()) {
    if (a.effect.getTiming().iterations !== Infinity && a.animationName !== "autofill") a.finish();
  }
});

// The colour of the orb's ring band at 16 points, clockwise from the top: "m" mint, "r" red, "-"
// neither (the track alone), read from a screenshot of the page.
async function ringBand(page) {
  const png = await page.screenshot();
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const canvas = document.createElement("canvas");
    canvas.width = img.width;
    canvas.height = img.height;
    const ctx = canvas.getContext("2d");
    ctx.drawImage(img, 0, 0);
    const o = document.querySelector(".orb").getBoundingClientRect();
    const radius = o.width / 2 - 1.5;
    return Array.from({ length: 16 }, (_, k) => {
      const a = ((k + 0.5) / 16) * 2 * Math.PI;
      const x = Math.round(o.left + o.width / 2 + radius * Math.sin(a));
      const y = Math.round(o.top + o.height / 2 - radius * Math.cos(a));
      const [r, g] = ctx.getImageData(x, y, 1, 1).data;
      return r > 170 && r > g + 70 ? "r" : g > 150 && g > r + 50 ? "m" : "-";
    }).join("");
  }, png.toString("base64"));
}

// What the ring must show: the track alone, the spinner, or an arc of one colour up to --p.
function assertRing(band, ring, p, name) {
  if (ring === "track") return assert.equal(band, "-".repeat(16), `${name}: the track alone`);
  if (ring === "spin") {
    assert.ok(/m/.test(band) && !/r/.test(band) && /-/.test(band), `${name}: a mint spinner, got ${band}`);
    return;
  }
  const colour = ring === "red" ? "r" : "m";
  [...band].forEach((got, k) => {
    const at = (k + 0.5) / 16;
    if (Math.abs(at - p) > 0.03) assert.equal(got, at < p ? colour : "-", `${name}: ring at ${at} turn, --p ${p}: ${band}`);
  });
}

const LONG_ERROR = "rename C:\\Users\\ayse\\AppData\\Roaming\\Nolt\\data\\paks\\world.part -> " +
  "C:\\Users\\ayse\\AppData\\Roaming\\Nolt\\data\\paks\\world.pak: The process cannot access the file because it is " +
  "being used by another process. (os error 32)";
const RAW_ERROR = "https://cdn.nolt.example/releases/2.4.0/data/paks/world.pak: HTTP status code 503 Service Unavailable";
const DIR = "C:\\Users\\ayse\\AppData\\Roaming\\Nolt";
const LONG_DIR = "C:\\Users\\ayse\\" + "Uzun Klasör ".repeat(20).slice(0, 200 - 19) + "\\Nolt";
const click = (page, id) => page.evaluate((i) => document.getElementById(i).click(), id);

const PLAN = { type: "plan", total: 12, version: "2.4.0" };
async function downloading(page) {
  await click(page, "go");
  await emit(page, PLAN, { type: "file-done", doneFiles: 4, totalFiles: 12 }, { type: "file-start", file: "data/paks/world.pak" },
    { type: "download-progress", received: 3 * 1048576, total: 8 * 1048576 });
  await tick(page, 1000);
  await emit(page, { type: "download-progress", received: 5 * 1048576, total: 8 * 1048576 });
  await tick(page, 500);
}
async function failing(page, message, { plan = true } = {}) {
  if (plan) await downloading(page);
  else await click(page, "go");
  await emit(page, { type: "error", message });
  await tick(page, 100);
}
const DOWNLOAD = ["#percent", "#status", ".bar", "#file-name", "#file-bytes", "#overall", "#speed", "#cancel"];
const ERROR_BOX = ["#status", ".bar", ".err", "#err-title", "#err-detail", "#cancel", "#dir", "#browse", "#file-name"];
// After a plan the error keeps the percentage reached and both file rows.
const AFTER_PLAN = ["#percent", "#file-bytes", "#overall"];

// Each phase on a page of its own: how to reach it, what the ring shows, what must be shown whole.
const PHASES = [
  ["countdown", (page) => tick(page, 900), "track", ["#go", "#hint", "#pill", "#dir", "#browse", ".kbd-hint", ".tag", ".lbl"]],
  ["paused", async (page) => {
    await tick(page, 900);
    await click(page, "browse");
    await tick(page, 20);
  }, "track", ["#go", "#hint", "#dir", "#pill", ".tag", ".lbl"]],
  ["cancelled", async (page) => {
    await downloading(page);
    await emit(page, { type: "status", text: "İptal edildi" });
  }, "track", ["#go", "#hint", "#pill"]],
  ["running-without-total", async (page) => {
    await click(page, "go");
    await emit(page, { type: "status", text: "Sürüm bilgisi alınıyor…" });
  }, "spin", ["#status", "#file-name", "#cancel", "#dir", ".tag", ".lbl"]],
  ["running", downloading, "mint", [...DOWNLOAD, ".tag", ".lbl", "#dir"]],
  ["cancelling", async (page) => {
    await downloading(page);
    await click(page, "cancel");
  }, "mint", DOWNLOAD],
  ["error-short", (page) => failing(page, "Access is denied. (os error 5)"), "red", [...ERROR_BOX, ...AFTER_PLAN]],
  ["error-long", (page) => failing(page, LONG_ERROR), "red", [...ERROR_BOX, ...AFTER_PLAN]],
  ["error-raw", (page) => failing(page, RAW_ERROR), "red", [...ERROR_BOX, ...AFTER_PLAN]],
  ["error-before-plan", (page) => failing(page, "version.json: connect timed out", { plan: false }), "red", ERROR_BOX],
  ["done", async (page) => {
    await downloading(page);
    await emit(page, { type: "ready", dir: DIR });
    await tick(page, 500);
  }, "mint", ["#pill", ".tag", "#done-title", "#done-msg", "#done-path", ".done-badge", "#open", "#verify"]],
  ["done-200-character-folder", async (page) => {
    await emit(page, { type: "plan", total: 3, version: "2.4.0" }, { type: "ready", dir: LONG_DIR });
    await tick(page, 500);
  }, "mint", ["#pill", "#done-title", "#done-msg", "#done-path", "#open", "#verify"]],
];

for (const [name, reach, ring, musts] of PHASES) {
  test(`${name} at 420 × 520: the stage's insets, the orb whole with its ring, every text, pill and control in the stage`, async () => {
    const page = await fresh({ answers: { "dialog.open": { value: DIR + "\\Uzun bir klasör adıyla kurulan Nolt" } } });
    await reach(page);
    await drawFrame(page);
    await landAnimations(page);
    const insets = await page.evaluate(() => {
      const c = getComputedStyle(document.querySelector(".stage"));
      return [c.paddingTop, c.paddingRight, c.paddingBottom, c.paddingLeft].join(" ");
    });
    assert.equal(insets, "44px 24px 28px 24px", name);
    const { checked, out } = await cutOff(page);
    assert.deepEqual(out, [], `${name}: cut off`);
    for (const sel of [".orb", ...musts]) {
      const kind = sel[0] === "#" ? sel : sel.slice(1);
      assert.ok(checked.some((c) => (sel[0] === "#" ? c.includes(sel) : c.split(".").includes(kind))), `${name}: ${sel} is shown`);
    }
    // The logo sits whole inside the rings, the orb is round and at least 72 px across.
    const orb = await page.evaluate(() => {
      const o = document.querySelector(".orb").getBoundingClientRect();
      const l = document.querySelector(".logo").getBoundingClientRect();
      return { w: o.width, h: o.height, inside: l.left > o.left && l.right < o.right && l.top > o.top && l.bottom < o.bottom };
    });
    assert.ok(orb.w >= 72 && orb.w === orb.h && orb.inside, `${name}: orb ${JSON.stringify(orb)}`);
    const p = Number(await page.evaluate(() => document.body.style.getPropertyValue("--p")));
    assertRing(await ringBand(page), ring, p, name);
    const png = await page.screenshot({ path: join(SHOTS, name + ".png") });
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [420, 520]);
  });
}

test("the error box shows the last two lines of a long detail, where its cause stands, the whole text in its tooltip", async () => {
  for (const [message, lines, cut] of [[LONG_ERROR, 2, true], [RAW_ERROR, 2, false], ["Access is denied. (os error 5)", 1, false]]) {
    const page = await fresh();
    await failing(page, message);
    await drawFrame(page);
    await landAnimations(page);
    const d = await page.$eval("#err-detail", (n) => {
      const line = parseFloat(getComputedStyle(n).lineHeight);
      const box = n.getBoundingClientRect();
      const shown = (i) => {
        const range = document.createRange();
        range.setStart(n.firstChild, i);
        range.setEnd(n.firstChild, i + 1);
        const r = range.getBoundingClientRect();
        return r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5 && r.left >= box.left - 0.5 && r.right <= box.right + 0.5;
      };
      return { lines: Math.round((box.height / line) * 100) / 100, cut: n.classList.contains("is-cut"),
        first: shown(0), last: shown(n.firstChild.length - 1), tip: n.closest("#err").title };
    });
    assert.deepEqual(d, { lines, cut, first: !cut, last: true, tip: message }, message);
  }
});

// Tab from the page until the control has the focus.
async function tabTo(page, id) {
  for (let i = 0; i < 12; i++) {
    if (await page.evaluate(() => document.activeElement.id) === id) return;
    await page.keyboard.press("Tab");
    await settle(page);
  }
  assert.fail(`Tab never reached #${id}`);
}

test("keyboard focus shows the page's own ring on every control, the folder field's on its row", async () => {
  const RING = "solid 2px rgba(110, 231, 197, 0.6)";
  const ringOf = (page, id) => page.evaluate((i) => {
    const n = document.getElementById(i);
    const ring = (e) => {
      const c = getComputedStyle(e);
      return c.outlineStyle === "none" ? "none" : [c.outlineStyle, c.outlineWidth, c.outlineColor].join(" ");
    };
    return { visible: n.matches(":focus-visible"), own: ring(n), row: ring(document.querySelector(".dir-row")) };
  }, id);
  const page = await fresh();
  await drawFrame(page);
  for (const id of ["close", "dir", "browse", "go"]) {
    await tabTo(page, id);
    const expected = id === "dir" ? { own: "none", row: RING } : { own: RING, row: "none" };
    assert.deepEqual(await ringOf(page, id), { visible: true, ...expected }, id);
    if (id === "close" || id === "dir") await page.screenshot({ path: join(SHOTS, "focus-" + id + ".png") });
  }
  await click(page, "go");
  await tabTo(page, "cancel");
  assert.deepEqual(await ringOf(page, "cancel"), { visible: true, own: RING, row: "none" });
  await emit(page, { type: "ready", dir: DIR });
  await tick(page, 450);
  for (const id of ["verify", "open"]) {
    await tabTo(page, id);
    assert.deepEqual(await ringOf(page, id), { visible: true, own: RING, row: "none" }, id);
  }
});

test("Tab into and out of the folder field selects nothing and leaves the end of its path in view", async () => {
  const long = "C:\\Users\\ayşe\\" + "Uzun Klasör\\".repeat(6) + "Nolt";
  const page = await fresh({ answers: { get_config: { value: { installDir: long } } } });
  await tick(page, 20);
  const field = () => page.$eval("#dir", (d) => ({ end: d.scrollLeft > 0 && Math.abs(d.scrollLeft - (d.scrollWidth - d.clientWidth)) <= 1,
    selection: [d.selectionStart, d.selectionEnd], length: d.value.length, scrolled: d.classList.contains("is-scrolled") }));
  await tabTo(page, "dir");
  await tick(page, 20);
  let f = await field();
  assert.deepEqual(f, { end: true, selection: [f.length, f.length], length: long.length, scrolled: true }, "focused");
  await drawFrame(page);
  await page.screenshot({ path: join(SHOTS, "focus-dir-long.png") });
  await page.keyboard.press("Tab");
  await tick(page, 20);
  assert.equal(await page.evaluate(() => document.activeElement.id), "browse");
  f = await field();
  assert.deepEqual([f.end, f.scrolled], [true, true], "after the field");
});

test("a 200-character folder in the finished view keeps the column, title and buttons in the stage's width", async () => {
  const folder = "C:\\Users\\ayse\\" + "Uzun Klasör ".repeat(20).slice(0, 200 - 19) + "\\Nolt";
  assert.equal(folder.length, 200);
  const page = await fresh();
  await emit(page, { type: "ready", dir: folder });
  await tick(page, 450);
  await drawFrame(page);
  await realWait(1300);
  const r = await page.evaluate(() => {
    const stage = document.querySelector(".stage");
    const s = stage.getBoundingClientRect();
    const cs = getComputedStyle(stage);
    const left = s.left + parseFloat(cs.paddingLeft);
    const right = s.right - parseFloat(cs.paddingRight);
    const inWidth = (sel) => {
      const e = document.querySelector(sel).getBoundingClientRect();
      return e.left >= left - 0.5 && e.right <= right + 0.5 && e.width > 0;
    };
    const pill = document.getElementById("done-path");
    const ps = getComputedStyle(pill);
    return { shell: inWidth(".shell"), title: inWidth("#done-title"), open: inWidth("#open"), verify: inWidth("#verify"),
      pill: inWidth("#done-path"), cut: pill.scrollWidth > pill.clientWidth,
      ellipsis: [ps.textOverflow, ps.whiteSpace, ps.overflow].join(), tip: pill.title, text: pill.textContent,
      stageScroll: stage.scrollWidth - stage.clientWidth };
  });
  assert.deepEqual(r, { shell: true, title: true, open: true, verify: true, pill: true, cut: true,
    ellipsis: "ellipsis,nowrap,hidden", tip: folder, text: folder, stageScroll: 0 });
  await page.screenshot({ path: join(SHOTS, "done-long-folder.png") });
});
