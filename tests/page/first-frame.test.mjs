// The page is shown once it can be drawn whole, its entrance playing from there; the countdown
// counts from when the host says that the page is on the screen.
import { test } from "node:test";
import assert from "node:assert/strict";
import { pageSuite, newPage, tick, emit, view, calls, answerLater, settle } from "./harness.mjs";

const HINT_AUTO = "Kontrol birazdan otomatik başlıyor. Klasörü değiştirmek istersen şimdi Değiştir’e bas.";
const HINT_PAUSED = "Otomatik başlatma duraklatıldı. Hazır olduğunda Kur / Güncelle’ye bas.";
const HELD = { answers: { onScreen: { defer: true }, "dialog.open": { value: null } } };

const suite = pageSuite();
const { fresh } = suite;

// The page asks once its logo is ready, which takes a real moment.
const asked = (page) => page.waitForFunction(() => window.__fake.calls.some((c) => c.name === "onScreen"));
const starts = async (page) => (await calls(page)).filter((c) => c.name === "start_install");
const click = async (page, id) => {
  await page.evaluate((i) => document.getElementById(i).click(), id);
  await settle(page);
};

test("the countdown shows at once, and counts its 2200 ms from the host's word", async () => {
  const page = await fresh(HELD);
  let v = await view(page);
  assert.equal(v.pill, "idle Birazdan başlıyor");
  assert.equal(v.hint, HINT_AUTO);
  assert.equal(v.counting, false, "the fill waits for the screen");
  await asked(page);
  await tick(page, 8000);
  assert.equal((await starts(page)).length, 0, "no count while the window shows nothing");

  assert.equal(await answerLater(page, "onScreen", true, null), true);
  v = await view(page);
  assert.equal(v.counting, true);
  assert.equal(await page.$eval("#go", (g) => g.style.getPropertyValue("--auto")), "2200ms");
  await tick(page, 2199);
  assert.equal((await starts(page)).length, 0);
  await tick(page, 1);
  assert.equal((await starts(page)).length, 1);
});

test("a host that cannot tell lets the count begin rather than hold it for good", async () => {
  const page = await fresh({ answers: { onScreen: { error: "the window went away" } } });
  await asked(page);
  await settle(page);
  assert.equal((await view(page)).counting, true);
  await tick(page, 2200);
  assert.equal((await starts(page)).length, 1);
});

test("what the user or a run does before the word stands; the word then starts no count", async () => {
  const cases = [
    ["Değiştir", (page) => click(page, "browse"), "warn Duraklatıldı", 0],
    ["the start button", (page) => click(page, "go"), "work Kontrol ediliyor", 1],
    ["a --check run's event", (page) => emit(page, { type: "status", text: "Kontrol ediliyor…" }), "work Kontrol ediliyor", 0],
  ];
  for (const [label, act, pill, started] of cases) {
    const page = await fresh(HELD);
    await act(page);
    await asked(page);
    await answerLater(page, "onScreen", true, null);
    await tick(page, 3000);
    const v = await view(page);
    assert.equal(v.pill, pill, label);
    assert.equal(v.counting, false, label);
    assert.equal((await starts(page)).length, started, label);
    if (label === "Değiştir") assert.equal(v.hint, HINT_PAUSED);
  }
});

// The logo is held back by the server until the test lets it through; the page's clock stands.
async function withHeldLogo() {
  let release;
  const held = new Promise((resolve) => (release = resolve));
  suite.current = await newPage(suite.browser);
  const { page } = suite.current;
  await page.route(/\/logo\.png$/, async (route) => {
    await held;
    await route.continue();
  });
  const setup = { answers: { ...HELD.answers, get_config: { value: { installDir: "C:\\Nolt" } } } };
  await page.goto(suite.server.url + "?setup=" + encodeURIComponent(JSON.stringify(setup)), { waitUntil: "domcontentloaded" });
  await settle(page);
  return { page, release };
}

// Which entrance each layer plays, and whether the host has been asked.
const entrance = (page) => page.evaluate(() => ({
  revealed: document.body.classList.contains("is-revealed"),
  layers: [".bg", ".titlebar", ".shell"].map((selector) =>
    document.querySelector(selector).getAnimations().map((a) => a.animationName).join(" ")),
  asked: window.__fake.calls.some((c) => c.name === "onScreen"),
}));

// The play state of each layer's entrance.
const entranceStates = (page) => page.evaluate(() => [".bg", ".titlebar", ".shell"].map((selector) =>
  document.querySelector(selector).getAnimations().map((a) => a.playState).join(" ")));

// The first frame reaches the screen well after the reveal on a busy machine; the entrance waits
// for it there, so that it is seen, but not for a host that is slow to tell.
test("the entrance is held at its first frame until the host says it is on the screen", async () => {
  for (const answered of [true, false]) {
    const page = await fresh(HELD);
    await asked(page);
    await tick(page, 999);
    assert.deepEqual(await entranceStates(page), ["paused", "paused", "paused"], `answered: ${answered}`);
    if (answered) await answerLater(page, "onScreen", true, null);
    else await tick(page, 1);
    await settle(page);
    assert.deepEqual(await entranceStates(page), ["running", "running", "running"], `answered: ${answered}`);
  }
});

test("the entrance waits for the logo to be decoded, then plays while the host is asked", async () => {
  const { page, release } = await withHeldLogo();
  await tick(page, 1000);
  assert.deepEqual(await entrance(page), { revealed: false, layers: ["", "", ""], asked: false });
  release();
  await asked(page);
  assert.deepEqual(await entrance(page), { revealed: true, layers: ["appear", "appear", "rise"], asked: true });
  assert.equal(await page.$eval(".logo", (logo) => logo.complete && logo.naturalWidth), 2048);
});

test("a logo that never comes holds the page back for 1.5 s, not for good", async () => {
  const { page } = await withHeldLogo();
  await tick(page, 1499);
  assert.equal((await entrance(page)).asked, false);
  await tick(page, 1);
  await asked(page);
  assert.equal((await entrance(page)).revealed, true);
});
