// The page controller: phases and their transitions, timers, buttons, keys, bridge failures.
import { test } from "node:test";
import assert from "node:assert/strict";
import { pageSuite, load, tick, emit, view, widths, calls, callNames, answerLater, settle } from "./harness.mjs";

const HINT_DEFAULT = "Eksik veya bozuk dosyalar CDN’den otomatik tamamlanır.";
const HINT_AUTO = "Kontrol birazdan otomatik başlıyor. Klasörü değiştirmek istersen şimdi Değiştir’e bas.";
const HINT_PAUSED = "Otomatik başlatma duraklatıldı. Hazır olduğunda Kur / Güncelle’ye bas.";
const HINT_PICKED = "Yeni klasör seçildi. Başlamak için Kur / Güncelle’ye bas.";
const HINT_CANCELLED = "İndirme iptal edildi. Devam etmek için Kur / Güncelle’ye bas.";
const DIR = "C:\\Users\\ayse\\AppData\\Roaming\\Nolt";

const { fresh } = pageSuite();

const click = async (page, id) => {
  await page.evaluate((i) => document.getElementById(i).click(), id);
  await settle(page);
};
const starts = async (page) => (await calls(page)).filter((c) => c.name === "start_install");
// A press this soon after its button took a new role counts as the rest of a double-click.
const ROLE_CHANGE_GUARD_MS = 500;

// Puts a fresh page into the wanted phase by the page's own paths.
async function inPhase(phase, options) {
  const page = await fresh(options);
  if (phase === "idle") return page; // needs get_config deferred
  if (phase === "countdown") return page;
  if (phase === "paused") {
    await click(page, "browse");
    return page;
  }
  await click(page, "go");
  if (phase === "running") return page;
  if (phase === "cancelling") {
    await click(page, "cancel");
    return page;
  }
  if (phase === "done") {
    await emit(page, { type: "ready", dir: DIR });
    return page;
  }
  if (phase === "error") {
    await emit(page, { type: "error", message: "boom" });
    await tick(page, ROLE_CHANGE_GUARD_MS);
    return page;
  }
  throw new Error(phase);
}
// Subscribed, but init still waits for the subscription's promise, so the phase is idle.
const IDLE = { answers: { listen: { defer: true } } };
const PICKER_CLOSED = { answers: { "dialog.open": { value: null } } };
const optionsFor = (phase) => (phase === "idle" ? IDLE : phase === "paused" ? PICKER_CLOSED : undefined);

// Reads the phase back from what the page shows.
async function phaseOf(page) {
  const v = await view(page);
  if (v.done || v.pill === "ok Güncel" && !v.busy && v.percent === "100%") return "done";
  if (v.pill === "err Hata") return "error";
  if (v.pill === "warn İptal ediliyor") return "cancelling";
  if (v.busy && v.progress) return "running";
  if (v.counting && v.pill === "idle Birazdan başlıyor") return "countdown";
  if (v.pill.startsWith("warn ") && v.action && !v.progress) return "paused";
  if (v.pill === "idle Hazır") return "idle";
  return "unknown: " + JSON.stringify(v);
}

test("load: the folder comes from get_config, the page subscribes, then counts down", async () => {
  const page = await fresh({ answers: { get_config: { defer: true } } });
  assert.equal(await phaseOf(page), "idle");
  assert.deepEqual(await callNames(page), ["get_config"]);
  assert.equal(await answerLater(page, "get_config", true, { installDir: DIR, other: 1 }), true);
  const v = await view(page);
  assert.equal(v.dir, DIR);
  assert.equal(await page.$eval("#dir", (d) => d.title), DIR);
  assert.deepEqual(await calls(page), [{ name: "get_config" }, { name: "listen", args: "boot:event" }]);
  assert.equal(v.pill, "idle Birazdan başlıyor");
  assert.equal(v.hint, HINT_AUTO);
  assert.equal(v.counting, true);
  assert.equal(await page.$eval("#go", (g) => g.style.getPropertyValue("--auto")), "2200ms");
  assert.equal(await phaseOf(page), "countdown");
});

test("get_config answers without a folder: empty field, the start sends an empty dir", async () => {
  for (const value of [{}, { installDir: "" }, null, "C:\\x", [1]]) {
    const page = await fresh({ answers: { get_config: { value } } });
    assert.equal((await view(page)).dir, "");
    await click(page, "go");
    assert.deepEqual((await starts(page))[0].args, { dir: "" });
  }
  const refused = await fresh({ answers: { get_config: { error: "kaput" } } });
  assert.equal((await view(refused)).dir, "");
  assert.equal(await phaseOf(refused), "countdown");
});

test("countdown: the run starts by itself after 2200 ms with the folder", async () => {
  const page = await fresh();
  await tick(page, 2199);
  assert.equal((await starts(page)).length, 0);
  assert.equal(await phaseOf(page), "countdown");
  await tick(page, 1);
  assert.deepEqual(await starts(page), [{ name: "start_install", args: { dir: DIR } }]);
  const v = await view(page);
  assert.equal(await phaseOf(page), "running");
  assert.equal(v.pill, "work Kontrol ediliyor");
  assert.equal(v.status, "Başlatılıyor…");
  assert.equal(v.hint, HINT_DEFAULT);
  assert.equal(v.browseDisabled, true);
  assert.deepEqual([v.main, v.action, v.progress, v.done], [true, false, true, false]);
  assert.equal(v.counting, false);
  await tick(page, 5000);
  assert.equal((await starts(page)).length, 1, "the countdown runs once");
});

test("the start button starts a run from idle, countdown and paused", async () => {
  for (const phase of ["idle", "countdown", "paused"]) {
    const page = await inPhase(phase, optionsFor(phase));
    assert.equal(await phaseOf(page), phase);
    await click(page, "go");
    assert.equal(await phaseOf(page), "running", phase);
    assert.equal((await starts(page)).length, 1, phase);
    await click(page, "go");
    assert.equal((await starts(page)).length, 1, "no second start while running");
  }
});

test("Enter starts only in countdown and paused; reload keys are blocked", async () => {
  for (const [phase, startsRun] of [["countdown", true], ["paused", true], ["idle", false], ["running", false],
    ["cancelling", false], ["done", false], ["error", false]]) {
    const page = await inPhase(phase, optionsFor(phase));
    const before = (await starts(page)).length;
    const prevented = await page.evaluate(() => {
      const e = new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true });
      document.body.dispatchEvent(e);
      return e.defaultPrevented;
    });
    await settle(page);
    assert.equal(prevented, startsRun, phase);
    assert.equal((await starts(page)).length - before, startsRun ? 1 : 0, phase);
    if (startsRun) assert.equal(await phaseOf(page), "running");
  }
  const page = await fresh();
  const keys = [
    [{ key: "F5" }, true], [{ key: "r", ctrlKey: true }, true], [{ key: "R", ctrlKey: true, shiftKey: true }, true],
    [{ key: "r", metaKey: true }, true], [{ key: "r" }, false], [{ key: "F4" }, false], [{ key: "a", ctrlKey: true }, false],
  ];
  for (const [init, blocked] of keys) {
    const prevented = await page.evaluate((i) => {
      const e = new KeyboardEvent("keydown", { ...i, bubbles: true, cancelable: true });
      document.dispatchEvent(e);
      return e.defaultPrevented;
    }, init);
    assert.equal(prevented, blocked, JSON.stringify(init));
  }
  assert.equal(await phaseOf(page), "countdown", "reload keys do nothing else");
  const menu = await page.evaluate(() => {
    const e = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.getElementById("hint").dispatchEvent(e);
    return e.defaultPrevented;
  });
  assert.equal(menu, true);
});

test("a real Enter key press in countdown starts the run", async () => {
  const page = await fresh();
  await page.keyboard.press("Enter");
  await settle(page);
  assert.equal(await phaseOf(page), "running");
  assert.equal((await starts(page)).length, 1);
});

test("Enter on a focused button presses that button; on the field or the page it starts the run", async () => {
  const cases = [
    ["countdown", "browse", ["dialog.open"]],
    ["countdown", "close", ["quit_app"]],
    ["paused", "browse", ["dialog.open"]],
    ["paused", "close", ["quit_app"]],
    ["countdown", "dir", ["start_install"]],
    ["paused", "dir", ["start_install"]],
    ["countdown", null, ["start_install"]],
    ["paused", null, ["start_install"]],
  ];
  for (const [phase, focused, sent] of cases) {
    const page = await inPhase(phase, optionsFor(phase));
    if (focused) await page.focus("#" + focused);
    else await page.evaluate(() => document.activeElement.blur());
    const before = (await calls(page)).length;
    await page.keyboard.press("Enter");
    await settle(page);
    const name = `${phase}, Enter on ${focused || "the page"}`;
    assert.deepEqual((await callNames(page)).slice(before), sent, name);
    if (sent[0] === "start_install") assert.equal(await phaseOf(page), "running", name);
  }
});

// Real mouse presses on the button; the n-th press carries click count n. Before each press a frame
// is drawn, so that the page's (reduced-motion) transitions are over and its layout at rest, and the
// press lands on the button's centre of that moment: in the window the retry button stays under
// the pointer, while here the column re-centres when the error box goes.
async function mousePresses(page, id, count) {
  for (let n = 1; n <= count; n++) {
    await page.screenshot();
    await new Promise((r) => setTimeout(r, 50));
    const [x, y, hit] = await page.$eval("#" + id, (b) => {
      const r = b.getBoundingClientRect();
      const [cx, cy] = [r.x + r.width / 2, r.y + r.height / 2];
      return [cx, cy, document.elementFromPoint(cx, cy).id];
    });
    assert.equal(hit, id, `press ${n}`);
    await page.mouse.move(x, y);
    await page.mouse.down({ clickCount: n });
    await page.mouse.up({ clickCount: n });
    await settle(page);
  }
}

test("a double-click on a button that turns into another is one press: retry with the server back or down, a refused launch", async () => {
  const DOWN = { start_install: { error: "version.json: connect timed out" } };
  const REFUSED = { launch_nolt: { error: "Nolt.exe bulunamadı" } };
  for (const [name, phase, answers, button, sent, phaseAfter, nextPress] of [
    ["server back", "error", {}, "cancel", "start_install", "running", "cancel_install"],
    ["server down", "error", DOWN, "cancel", "start_install", "error", "start_install"],
    ["launch refused", "done", REFUSED, "open", "launch_nolt", "done", "launch_nolt"],
  ]) {
    const page = await inPhase(phase, { answers, reducedMotion: "reduce" });
    await tick(page, 450);
    const before = (await calls(page)).length;
    await mousePresses(page, button, 2);
    assert.deepEqual((await callNames(page)).slice(before), [sent], name);
    assert.equal(await phaseOf(page), phaseAfter, name);
    // Past the guard the button takes presses of its new role again.
    await tick(page, ROLE_CHANGE_GUARD_MS);
    await mousePresses(page, button, 1);
    assert.deepEqual((await callNames(page)).slice(before + 1), [nextPress], name);
  }
});

test("folder button in countdown pauses, opens the picker; closing it leaves the page paused", async () => {
  const page = await fresh({ answers: { "dialog.open": { defer: true } } });
  await click(page, "browse");
  let v = await view(page);
  assert.equal(v.pill, "warn Duraklatıldı");
  assert.equal(v.hint, HINT_PAUSED);
  assert.equal(v.counting, false);
  const picker = (await calls(page)).find((c) => c.name === "dialog.open");
  assert.deepEqual(picker.args, { directory: true, multiple: false, title: "Kurulum klasörü", defaultPath: DIR });
  await tick(page, 3000);
  assert.equal((await starts(page)).length, 0, "the countdown is stopped");
  await answerLater(page, "dialog.open", true, null);
  v = await view(page);
  assert.equal(await phaseOf(page), "paused");
  assert.equal(v.pill, "warn Duraklatıldı");
  assert.equal(v.dir, DIR);
  await page.keyboard.press("Enter");
  await settle(page);
  assert.equal(await phaseOf(page), "running");
});

test("a picked folder pauses with its hint; a list answer gives its first element", async () => {
  for (const [answer, chosen] of [["D:\\Apps\\Nolt", "D:\\Apps\\Nolt"], [["E:\\One", "E:\\Two"], "E:\\One\\Nolt"]]) {
    const page = await fresh({ answers: { get_config: { value: {} }, "dialog.open": { value: answer } } });
    await click(page, "browse");
    const v = await view(page);
    assert.equal(v.dir, chosen);
    assert.equal(await page.$eval("#dir", (d) => d.title), chosen);
    assert.equal(v.pill, "warn Klasör değişti");
    assert.equal(v.hint, HINT_PICKED);
    const picker = (await calls(page)).find((c) => c.name === "dialog.open");
    assert.equal("defaultPath" in picker.args, false, "no defaultPath for an empty field");
    await click(page, "go");
    assert.deepEqual((await starts(page))[0].args, { dir: chosen });
  }
});

test("a folder picked in error only changes the field; the retry uses it", async () => {
  const page = await inPhase("error", { answers: { "dialog.open": { value: "F:\\Neu" } } });
  assert.equal((await view(page)).browseDisabled, false);
  await click(page, "browse");
  const v = await view(page);
  assert.equal(v.dir, "F:\\Neu\\Nolt");
  assert.equal(await phaseOf(page), "error");
  assert.equal(v.cancel, "Tekrar dene");
  await click(page, "cancel");
  assert.equal(await phaseOf(page), "running");
  assert.deepEqual((await starts(page)).at(-1).args, { dir: "F:\\Neu\\Nolt" });
});

test("a picked folder gets a Nolt folder of its own unless it is one or already holds Nolt", async () => {
  const cases = [
    // picked, the native answer whether it holds Nolt (undefined: not asked), field and start
    ["C:\\Oyunlar", false, "C:\\Oyunlar\\Nolt"],
    ["C:\\Oyunlar\\", false, "C:\\Oyunlar\\Nolt"],
    ["C:\\", false, "C:\\Nolt"],
    ["/home/u/Oyunlar", false, "/home/u/Oyunlar/Nolt"],
    ["/home/u/a\\Nolt", false, "/home/u/a\\Nolt/Nolt"],
    ["/home/u/Nolt-eski", false, "/home/u/Nolt-eski/Nolt"],
    ["C:\\Oyunlar", { error: "no such command" }, "C:\\Oyunlar\\Nolt"],
    ["C:\\Oyunlar\\NOLT", undefined, "C:\\Oyunlar\\NOLT"],
    ["/home/u/nolt/", undefined, "/home/u/nolt/"],
    ["C:\\Oyunlar", true, "C:\\Oyunlar"],
    ["/home/u/Oyunlar", true, "/home/u/Oyunlar"],
  ];
  for (const [picked, holds, expected] of cases) {
    const native = holds !== null && typeof holds === "object" ? holds : { value: holds };
    const page = await fresh({ answers: { "dialog.open": { value: picked }, holds_install: native } });
    await click(page, "browse");
    const v = await view(page);
    assert.equal(v.dir, expected, picked);
    assert.equal(await page.$eval("#dir", (d) => d.title), expected, picked);
    assert.equal(v.pill, "warn Klasör değişti", picked);
    const asked = (await calls(page)).filter((c) => c.name === "holds_install");
    assert.deepEqual(asked, holds === undefined ? [] : [{ name: "holds_install", args: { dir: picked } }], picked);
    await click(page, "go");
    assert.deepEqual((await starts(page)).at(-1).args, { dir: expected }, picked);
  }
});

test("the folder button does nothing while a run is followed", async () => {
  for (const phase of ["running", "cancelling"]) {
    const page = await inPhase(phase);
    await page.evaluate(() => document.getElementById("browse").dispatchEvent(new MouseEvent("click")));
    await settle(page);
    assert.equal((await callNames(page)).includes("dialog.open"), false, phase);
  }
});

test("picker fallbacks: the folder-picker command without a dialog member; a refusal shows a hint", async () => {
  const page = await fresh({ noDialog: true, answers: { "dialog:open": { value: "G:\\Via" } } });
  await click(page, "browse");
  const picker = (await calls(page)).find((c) => c.name === "dialog:open");
  assert.deepEqual(picker.args, { options: { directory: true, multiple: false, title: "Kurulum klasörü", defaultPath: DIR } });
  assert.equal((await view(page)).dir, "G:\\Via\\Nolt");

  const refused = await fresh({ answers: { "dialog.open": { error: "no dialog" } } });
  await click(refused, "browse");
  const v = await view(refused);
  assert.equal(v.hint, "Klasör seçici açılamadı.");
  assert.equal(v.pill, "warn Duraklatıldı");
  assert.equal(await phaseOf(refused), "paused");
});

test("an event that is not a cancel status moves idle, countdown and paused to running", async () => {
  for (const phase of ["idle", "countdown", "paused"]) {
    const page = await inPhase(phase, optionsFor(phase));
    await emit(page, { type: "status", text: "Nolt kontrol ediliyor…" });
    assert.equal(await phaseOf(page), "running", phase);
    assert.equal((await view(page)).status, "Nolt kontrol ediliyor…");
    assert.equal((await starts(page)).length, 0, "following a run it did not start");
  }
});

test("a status before init ends: the countdown never starts", async () => {
  const page = await fresh(IDLE);
  await emit(page, { type: "status", text: "Sürüm bilgisi alınıyor…" });
  assert.equal(await answerLater(page, "listen", true, null), true);
  await tick(page, 5000);
  assert.equal(await phaseOf(page), "running");
  assert.equal((await starts(page)).length, 0);
  assert.equal((await view(page)).status, "Sürüm bilgisi alınıyor…");
});

test("an unknown event type while idle enters running with the start display", async () => {
  const page = await fresh(IDLE);
  await emit(page, { type: "mystery", x: 1 });
  const v = await view(page);
  assert.equal(await phaseOf(page), "running");
  assert.equal(v.status, "Başlatılıyor…");
  assert.equal(v.bar, "is-indeterminate");
});

test("payloads without a type are ignored; the handler takes the record's payload", async () => {
  const page = await fresh();
  for (const p of [null, {}, { type: "" }, { text: "x" }]) await emit(page, p);
  assert.equal(await phaseOf(page), "countdown");
  await page.evaluate(() => window.__fake.emit({ type: "status", text: "direct" }));
  await settle(page);
  assert.equal((await view(page)).status, "direct");
});

test("cancel statuses are ignored while idle, counting, paused, done and error", async () => {
  for (const phase of ["idle", "countdown", "paused", "done", "error"]) {
    const page = await inPhase(phase, optionsFor(phase));
    const before = await view(page);
    await emit(page, { type: "status", text: "İptal edildi" });
    assert.deepEqual(await view(page), before, phase);
  }
});

test("cancel: running to cancelling, then a cancel status pauses at once", async () => {
  const page = await inPhase("running");
  await click(page, "cancel");
  let v = await view(page);
  assert.equal(v.cancel, "İptal ediliyor…");
  assert.equal(v.cancelDisabled, true);
  assert.equal(v.status, "İptal ediliyor…");
  assert.equal(v.pill, "warn İptal ediliyor");
  assert.equal((await callNames(page)).filter((n) => n === "cancel_install").length, 1);
  await emit(page, { type: "status", text: "İptal edildi" });
  v = await view(page);
  assert.equal(await phaseOf(page), "paused");
  assert.equal(v.pill, "warn İptal edildi");
  assert.equal(v.hint, HINT_CANCELLED);
  assert.deepEqual([v.main, v.action, v.progress], [true, true, false]);
  assert.equal(v.busy, false);
  await tick(page, 7000);
  assert.equal(await phaseOf(page), "paused", "the fallback was cancelled");
  assert.equal((await starts(page)).length, 1);
});

test("which status texts count as the cancel confirmation", async () => {
  const cases = [["İptal edildi", true], ["IPTAL", true], ["iptal", true], ["İPTAL EDİLDİ", true], ["Kullanıcı iPtAl etti", true],
    ["ıptal", false], ["ipta l", false], ["Nolt kontrol ediliyor…", false], ["", false]];
  for (const [text, isCancel] of cases) {
    const page = await inPhase("running");
    await emit(page, { type: "status", text });
    assert.equal(await phaseOf(page), isCancel ? "paused" : "running", text);
    if (!isCancel) assert.equal((await view(page)).status, text);
  }
  const page = await inPhase("running");
  await emit(page, { type: "status" });
  assert.equal((await view(page)).status, "", "a missing text is the empty text");
});

test("a cancel status while running also pauses", async () => {
  const page = await inPhase("running");
  await emit(page, { type: "status", text: "İptal edildi" });
  assert.equal(await phaseOf(page), "paused");
});

test("an unconfirmed cancel closes itself after 6000 ms; later events bring the run back", async () => {
  const page = await inPhase("running", { answers: { cancel_install: { error: "refused" } } });
  await emit(page, { type: "plan", total: 2, version: "2.0" });
  await tick(page, 20);
  await click(page, "cancel");
  await tick(page, 5999);
  assert.equal(await phaseOf(page), "cancelling");
  await tick(page, 1);
  let v = await view(page);
  assert.equal(await phaseOf(page), "paused");
  assert.equal(v.pill, "warn İptal edildi");
  assert.equal(v.action, true);
  await emit(page, { type: "file-start", file: "bin/a.dll" });
  v = await view(page);
  assert.equal(await phaseOf(page), "running");
  assert.equal(v.overall, "", "a fresh progress display");
  assert.equal(v.fileName, "a.dll");
});

test("while cancelling, progress still updates but the pill and the download status stay", async () => {
  const page = await inPhase("cancelling");
  await emit(page, { type: "plan", total: 3, version: "1" }, { type: "file-start", file: "x/y.bin" });
  await tick(page, 20);
  let v = await view(page);
  assert.equal(v.pill, "warn İptal ediliyor");
  assert.equal(v.status, "3 dosya indirilecek");
  assert.equal(v.fileName, "y.bin");
  assert.equal(v.overall, "0 / 3 dosya");
  await emit(page, { type: "manifest", version: "1" });
  assert.equal((await view(page)).status, "Dosyalar denetleniyor…");
  await emit(page, { type: "error", message: "late" });
  v = await view(page);
  assert.equal(await phaseOf(page), "error");
});

test("ready: done at once, the finished view 450 ms later", async () => {
  for (const phase of ["running", "cancelling"]) {
    const page = await inPhase(phase);
    await emit(page, { type: "plan", total: 2, version: "3.1.4" }, { type: "ready", dir: "C:\\Nolt" });
    let v = await view(page);
    assert.equal(v.bar, "is-done");
    assert.equal(v.width, "100%");
    assert.equal(v.percent, "100%");
    assert.equal(v.pill, "ok Güncel");
    assert.equal(v.status, "Tamamlandı");
    assert.equal(v.busy, false);
    assert.equal(v.doneTitle, "Kurulum tamamlandı");
    assert.equal(v.doneMsg, "Nolt v3.1.4 kullanıma hazır.");
    assert.equal(v.donePath, "C:\\Nolt");
    assert.equal(await page.$eval("#done-path", (d) => d.title), "C:\\Nolt");
    assert.equal(v.done, false);
    await tick(page, 449);
    assert.equal((await view(page)).done, false);
    await tick(page, 1);
    v = await view(page);
    assert.deepEqual([v.main, v.done], [false, true], phase);
    assert.equal(await page.evaluate(() => document.activeElement.id), "open");
    assert.equal(await page.$eval("#view-done", (d) => [d.getAttribute("aria-hidden"), d.inert].join()), "false,false");
    assert.equal(await page.$eval("#view-main", (d) => [d.getAttribute("aria-hidden"), d.inert].join()), "true,true");
  }
});

test("ready without plan or version: 'Her şey güncel', the folder field's path", async () => {
  const page = await inPhase("running");
  await emit(page, { type: "ready", dir: "" });
  const v = await view(page);
  assert.equal(v.doneTitle, "Her şey güncel");
  assert.equal(v.doneMsg, "Nolt kullanıma hazır.");
  assert.equal(v.donePath, DIR);
});

test("a ready event reaching a waiting page: running, then done, the view 450 ms later", async () => {
  for (const phase of ["idle", "countdown", "paused"]) {
    const page = await inPhase(phase, optionsFor(phase));
    await emit(page, { type: "ready", dir: "C:\\D" });
    assert.equal(await phaseOf(page), "done", phase);
    await tick(page, 450);
    assert.equal((await view(page)).done, true);
  }
});

test("the delayed switch to the finished view tests the phase", async () => {
  const page = await inPhase("done");
  await click(page, "verify");
  await tick(page, 450);
  const v = await view(page);
  assert.equal(await phaseOf(page), "running");
  assert.deepEqual([v.main, v.done, v.progress], [true, false, true]);
});

test("error: the error box, retry button and red bar; a failure before any plan fills the bar", async () => {
  const page = await inPhase("running");
  await emit(page, { type: "error", message: "Access is denied. (os error 5)" });
  const v = await view(page);
  assert.equal(await phaseOf(page), "error");
  assert.equal(v.bar, "is-error");
  assert.equal(v.width, "100%");
  assert.equal(v.status, "Durduruldu");
  assert.equal(v.errShown, true);
  assert.equal(v.errTitle, "Klasöre yazılamadı");
  assert.equal(v.errDetail, "Farklı bir kurulum klasörü seçip tekrar dene.");
  assert.equal(v.errTip, "Access is denied. (os error 5)");
  assert.deepEqual([v.cancel, v.cancelDisabled, v.retry], ["Tekrar dene", false, true]);
  assert.equal(v.busy, false);
  assert.equal(v.progress, true);

  const later = await inPhase("running");
  await emit(later, { type: "plan", total: 4 }, { type: "file-done", doneFiles: 1, totalFiles: 4 });
  await tick(later, 20);
  await emit(later, { type: "download-progress", received: 10, total: 100 });
  await tick(later, 20);
  await emit(later, { type: "error" });
  const w = await view(later);
  assert.equal((await widths(later)).at(-1), "27.50%", "the fill stays where it was");
  assert.equal(w.percent, "27%");
  assert.equal(w.errTitle, "Bir şeyler ters gitti");
  assert.equal(w.errDetail, "Bilinmeyen hata");
  assert.equal(w.errTip, "");
});

test("a refused start_install fails with its text, whatever the phase is by then", async () => {
  const page = await fresh({ answers: { start_install: { error: "HTTP status 503" } } });
  await click(page, "go");
  const v = await view(page);
  assert.equal(await phaseOf(page), "error");
  assert.equal(v.errTitle, "Dosya indirilemedi");
  assert.equal(v.errDetail, "HTTP status 503");

  const late = await fresh({ answers: { start_install: { defer: true } } });
  await click(late, "go");
  await emit(late, { type: "ready", dir: "C:\\x" });
  assert.equal(await phaseOf(late), "done");
  await answerLater(late, "start_install", false, "zaten çalışıyor");
  assert.equal(await phaseOf(late), "error");
  assert.equal((await view(late)).errDetail, "zaten çalışıyor");
});

test("done and error ignore every event", async () => {
  for (const phase of ["done", "error"]) {
    const page = await inPhase(phase);
    const before = await view(page);
    await emit(page, { type: "status", text: "x" }, { type: "plan", total: 3 }, { type: "file-start", file: "a" },
      { type: "ready", dir: "Z" }, { type: "error", message: "again" });
    await tick(page, 20);
    assert.deepEqual(await view(page), before, phase);
  }
});

test("retry from error and verify from done start a fresh run", async () => {
  for (const [phase, button] of [["error", "cancel"], ["done", "verify"]]) {
    const page = await inPhase(phase);
    await tick(page, 450);
    await click(page, button);
    const v = await view(page);
    assert.equal(await phaseOf(page), "running", phase);
    assert.deepEqual([v.main, v.action, v.progress, v.done], [true, false, true, false]);
    assert.deepEqual([v.bar, v.width, v.percent, v.errShown, v.cancel, v.retry], ["is-indeterminate", "0%", "", false, "İptal", false]);
    assert.equal((await starts(page)).length, 2);
  }
});

test("open: launch, then quit 900 ms later; a refused launch shows its text", async () => {
  const page = await inPhase("done", { answers: { quit_app: { error: "nope" } } });
  await tick(page, 450);
  await click(page, "open");
  let v = await view(page);
  assert.equal(v.open, "Başlatılıyor…");
  assert.equal(v.openDisabled, true);
  await tick(page, 899);
  assert.equal((await callNames(page)).includes("quit_app"), false);
  await tick(page, 1);
  assert.deepEqual((await callNames(page)).slice(-2), ["launch_nolt", "quit_app"]);
  v = await view(page);
  assert.equal(v.openDisabled, true, "a refused quit changes nothing");
  assert.equal((await callNames(page)).includes("closeWindow"), false);

  const refused = await inPhase("done", { answers: { launch_nolt: { error: "Nolt.exe bulunamadı" } } });
  await click(refused, "open");
  v = await view(refused);
  assert.deepEqual([v.open, v.openDisabled, v.doneMsg, v.doneMsgError], ["Nolt’i Aç", false, "Nolt.exe bulunamadı", true]);
  await tick(refused, 2000);
  assert.equal((await callNames(refused)).includes("quit_app"), false);
  assert.equal(await refused.$eval("#open", (b) => b.children.length), 0, "plain text, no label span");
});

test("close: stops the countdown and quits; cancels first while running; falls back to the window close", async () => {
  const counting = await fresh();
  await click(counting, "close");
  assert.deepEqual((await callNames(counting)).slice(2), ["quit_app"]);
  assert.equal((await view(counting)).counting, false);
  await tick(counting, 3000);
  assert.equal((await starts(counting)).length, 0);

  for (const phase of ["running", "cancelling"]) {
    const page = await inPhase(phase, { answers: { cancel_install: { error: "x" }, quit_app: { error: "refused" } } });
    await click(page, "close");
    const names = await callNames(page);
    assert.deepEqual(names.slice(-3), ["cancel_install", "quit_app", "closeWindow"], phase);
  }
});

test("no page bridge: empty field, countdown, then the error state with the bridge-missing text", async () => {
  const page = await fresh({ noBridge: true });
  let v = await view(page);
  assert.equal(v.dir, "");
  assert.equal(await phaseOf(page), "countdown");
  await tick(page, 2200);
  v = await view(page);
  assert.equal(await phaseOf(page), "error");
  assert.equal(v.errTitle, "Bir şeyler ters gitti");
  assert.equal(v.errDetail, "Error: Sayfa köprüsü bulunamadı.");
  assert.equal(v.errTip, v.errDetail);
  await tick(page, ROLE_CHANGE_GUARD_MS);
  await click(page, "cancel");
  assert.equal(await phaseOf(page), "error", "the retry fails the same way");
  await click(page, "browse");
  assert.equal((await view(page)).hint, "Klasör seçici açılamadı.");
  await click(page, "close");
  assert.equal(await phaseOf(page), "error");
});

test("no event subscription: runs start but stay running until cancelled", async () => {
  for (const options of [{ noListen: true }, { answers: { listen: { error: "denied" } } }]) {
    const page = await fresh(options);
    assert.equal(await phaseOf(page), "countdown");
    await tick(page, 2200);
    assert.equal(await phaseOf(page), "running");
    await tick(page, 60000);
    assert.equal(await phaseOf(page), "running");
    await click(page, "cancel");
    await tick(page, 6000);
    assert.equal(await phaseOf(page), "paused");
  }
});

test("reveal: open and shut panels carry their classes, aria-hidden and inert; is-settled 460 ms after opening", async () => {
  const page = await inPhase("countdown");
  const state = (id) => page.$eval("#" + id, (n) => [n.className, n.getAttribute("aria-hidden"), n.hasAttribute("inert")].join("|"));
  assert.equal(await state("progress"), "reveal|true|true");
  assert.equal(await state("view-done"), "reveal|true|true");
  await click(page, "go");
  assert.equal(await state("progress"), "reveal is-open|false|false");
  assert.equal(await state("action"), "reveal|true|true");
  assert.equal(await state("view-main"), "reveal is-open|false|false", "re-opening drops is-settled");
  await tick(page, 459);
  assert.equal(await state("progress"), "reveal is-open|false|false");
  await tick(page, 1);
  assert.equal(await state("progress"), "reveal is-open is-settled|false|false");
  await emit(page, { type: "status", text: "İptal edildi" });
  await tick(page, 200);
  await click(page, "go");
  await tick(page, 300);
  assert.equal(await state("progress"), "reveal is-open|false|false", "a later reveal cancels the earlier settle timer");
});

test("texts from the native side are plain text, never markup", async () => {
  const evil = '<img src=x onerror="window.__pwned=1"><b>bold</b>';
  const page = await inPhase("running");
  await emit(page, { type: "file-start", file: evil }, { type: "status", text: evil });
  await tick(page, 20);
  assert.equal((await view(page)).fileName, "b>", "the last piece after a slash");
  assert.equal((await view(page)).fileTitle, evil);
  assert.equal((await view(page)).status, evil);
  await emit(page, { type: "error", message: evil });
  const v = await view(page);
  assert.equal(v.errDetail, evil);
  assert.equal(await page.evaluate(() => document.querySelectorAll("img").length), 1);
  assert.equal(await page.evaluate(() => document.querySelectorAll("b").length), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
});

test("a long folder path scrolls the field to its end and fades its start edge; a short one does neither", async () => {
  const long = "C:\\Users\\" + "çok-uzun-bir-klasör-adı\\".repeat(6) + "Nolt";
  const field = (page) => page.$eval("#dir", (d) => ({ left: d.scrollLeft, width: d.scrollWidth, client: d.clientWidth,
    scrolled: d.classList.contains("is-scrolled"), mask: getComputedStyle(d).webkitMaskImage }));
  const page = await fresh({ answers: { get_config: { value: { installDir: long } }, "dialog.open": { value: "C:\\Nolt" } } });
  await tick(page, 20);
  const f = await field(page);
  assert.ok(f.width > f.client);
  assert.ok(Math.abs(f.left - (f.width - f.client)) <= 1, `${f.left} of ${f.width - f.client}`);
  assert.equal(f.scrolled, true);
  assert.match(f.mask, /^linear-gradient\(90deg, (transparent|rgba\(0, 0, 0, 0\)), /);
  // A folder picked later that fits takes the fade away again.
  await page.evaluate(() => document.getElementById("browse").click());
  await tick(page, 20);
  assert.deepEqual(await field(page).then((g) => [g.left, g.scrolled, g.mask]), [0, false, "none"]);
});
