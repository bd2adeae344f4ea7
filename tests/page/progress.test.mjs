// The progress display: what the progress events show, the rate, byte and time texts, error texts.
import { test } from "node:test";
import assert from "node:assert/strict";
import { pageSuite, tick, emit, view, widths } from "./harness.mjs";

const MiB = 1024 * 1024;
const suite = pageSuite();

// A page that follows a run, started by its first event.
async function running(options) {
  const page = await suite.fresh(options);
  await emit(page, { type: "status", text: "Nolt kontrol ediliyor…" });
  return page;
}
const frame = (page) => tick(page, 17);
// "Tekrar dene" takes a press once it has stood for the double-click time.
const retry = async (page) => {
  await tick(page, 500);
  await page.evaluate(() => document.getElementById("cancel").click());
};
const lastWidth = async (page) => (await widths(page)).at(-1);
const clockNow = (page) => page.evaluate(() => performance.now());

test("a run's status line and file texts through plan, file-start, progress and file-done", async () => {
  const page = await running();
  await emit(page, { type: "manifest", version: "2.4.0" });
  assert.equal((await view(page)).status, "Dosyalar denetleniyor…");
  await emit(page, { type: "plan", total: 3, version: "2.4.0" });
  let v = await view(page);
  assert.deepEqual([v.status, v.overall, v.pill, v.bar], ["3 dosya indirilecek", "0 / 3 dosya", "work Güncelleniyor", ""]);
  await frame(page);
  assert.equal(await lastWidth(page), "0.00%");
  assert.equal((await view(page)).percent, "0%");
  await emit(page, { type: "file-start", file: "bin\\app.dll" });
  v = await view(page);
  assert.deepEqual([v.status, v.fileName, v.fileTitle], ["İndiriliyor", "app.dll", "bin\\app.dll"]);
  await emit(page, { type: "download-progress", file: "bin\\app.dll", received: 512, total: 2048 });
  await frame(page);
  v = await view(page);
  assert.deepEqual([await lastWidth(page), v.percent, v.fileBytes, v.overall], ["8.33%", "8%", "512 B / 2.00 KB", "0 / 3 dosya"]);
  await emit(page, { type: "file-done", file: "bin\\app.dll", doneFiles: 1, totalFiles: 3 });
  await frame(page);
  v = await view(page);
  assert.deepEqual([await lastWidth(page), v.percent, v.overall], ["33.33%", "33%", "1 / 3 dosya"]);
  assert.equal(v.fileBytes, "512 B / 2.00 KB", "the last file's bytes stay between files");
  await emit(page, { type: "file-start", file: "data/pak.bin" });
  assert.equal((await view(page)).fileBytes, "512 B / 2.00 KB");
  await emit(page, { type: "file-done", doneFiles: 2, totalFiles: 3 }, { type: "file-done", doneFiles: 3, totalFiles: 3 });
  await frame(page);
  v = await view(page);
  assert.deepEqual([await lastWidth(page), v.percent, v.overall], ["100.00%", "100%", "3 / 3 dosya"]);
  await emit(page, { type: "ready", dir: "C:\\N" });
  assert.equal((await view(page)).doneMsg, "Nolt v2.4.0 kullanıma hazır.");
});

test("plan counts: one file, an empty plan, a missing or odd total", async () => {
  let page = await running();
  await emit(page, { type: "plan", total: 1, version: "1" });
  assert.equal((await view(page)).status, "1 dosya indirilecek");

  page = await running();
  await emit(page, { type: "plan", total: 0, version: "5.0" });
  let v = await view(page);
  assert.deepEqual([v.status, v.fileName, v.overall, v.pill], ["Her şey güncel", "Doğrulama tamamlandı", "Tüm dosyalar yerinde", "ok Güncel"]);
  await frame(page);
  assert.deepEqual([await lastWidth(page), (await view(page)).percent], ["100.00%", "100%"]);
  await emit(page, { type: "ready", dir: "" });
  assert.equal((await view(page)).doneTitle, "Her şey güncel");

  for (const total of [undefined, "many", null]) {
    page = await running();
    await emit(page, { type: "plan", total, version: "" });
    v = await view(page);
    assert.equal(v.status, "Her şey güncel", String(total));
  }
  page = await running();
  await emit(page, { type: "plan", total: 2 }, { type: "file-done", doneFiles: "x", totalFiles: 0 });
  await frame(page);
  assert.equal((await view(page)).overall, "0 / 2 dosya", "a zero totalFiles keeps the planned count");
});

test("the version: manifest sets it, an empty plan version keeps it, a new run empties it", async () => {
  let page = await running();
  await emit(page, { type: "manifest", version: "7.1" }, { type: "plan", total: 0, version: "" }, { type: "ready", dir: "d" });
  assert.equal((await view(page)).doneMsg, "Nolt v7.1 kullanıma hazır.");
  await page.evaluate(() => document.getElementById("verify").click());
  await emit(page, { type: "ready", dir: "d" });
  assert.equal((await view(page)).doneMsg, "Nolt kullanıma hazır.");
  page = await running();
  await emit(page, { type: "manifest" }, { type: "ready", dir: "d" });
  assert.equal((await view(page)).doneMsg, "Nolt kullanıma hazır.");
});

test("render rows: the worked examples", async () => {
  let page = await running();
  await emit(page, { type: "plan", total: 4 }, { type: "file-done", doneFiles: 1, totalFiles: 4 },
    { type: "file-start", file: "b.bin" }, { type: "download-progress", received: 500, total: 1000 });
  await frame(page);
  let v = await view(page);
  assert.deepEqual([await lastWidth(page), v.percent, v.overall, v.fileBytes], ["37.50%", "37%", "1 / 4 dosya", "500 B / 1000 B"]);

  page = await running();
  await emit(page, { type: "plan", total: 100 }, { type: "file-done", doneFiles: 29, totalFiles: 100 });
  await frame(page);
  assert.deepEqual([await lastWidth(page), (await view(page)).percent], ["29.00%", "28%"], "0.29 × 100 is just below 29");

  // A decoded transfer larger than its total: the fraction stays at 1 and no remaining time shows.
  page = await running();
  await emit(page, { type: "plan", total: 2 }, { type: "file-start", file: "z.gz" });
  await emit(page, { type: "download-progress", received: 1000, total: 1500 });
  await tick(page, 1000);
  await emit(page, { type: "download-progress", received: 3000, total: 1500 });
  await frame(page);
  v = await view(page);
  assert.deepEqual([await lastWidth(page), v.percent, v.fileBytes, v.speed], ["50.00%", "50%", "2.93 KB / 1.46 KB", "1.95 KB/s"]);

  // No total: the bytes alone and no remaining time; the bar moves only with finished files.
  page = await running();
  await emit(page, { type: "plan", total: 2 }, { type: "file-start", file: "n" }, { type: "download-progress", received: 4096, total: 0 });
  await tick(page, 500);
  await emit(page, { type: "download-progress", received: 8192, total: 0 });
  await frame(page);
  v = await view(page);
  assert.deepEqual([await lastWidth(page), v.fileBytes, v.speed], ["0.00%", "8.00 KB", "8.00 KB/s"]);

  // While indeterminate, render leaves the width and the percentage alone.
  page = await running();
  const before = (await widths(page)).length;
  await emit(page, { type: "download-progress", received: 100, total: 200 }, { type: "file-done", doneFiles: 1, totalFiles: 1 });
  await frame(page);
  v = await view(page);
  assert.equal((await widths(page)).length, before);
  assert.deepEqual([v.bar, v.percent, v.overall], ["is-indeterminate", "", "1 / 1 dosya"]);
});

test("at most one redraw per frame", async () => {
  const page = await running();
  await emit(page, { type: "plan", total: 1 }, { type: "file-start", file: "f" });
  const before = (await widths(page)).length;
  for (let i = 1; i <= 20; i++) await page.evaluate((n) => window.__fake.emit({ type: "download-progress", received: n * 10, total: 1000 }), i);
  assert.equal((await widths(page)).length, before, "nothing drawn before the frame");
  await frame(page);
  assert.deepEqual((await widths(page)).slice(before), ["20.00%"]);
  await emit(page, { type: "ready", dir: "x" }, { type: "download-progress", received: 999, total: 1000 });
  await frame(page);
  assert.equal(await lastWidth(page), "100%", "a frame after finish draws nothing");
});

test("rate: samples at least 0.25 s apart, smoothed with weight 0.3 (the worked example)", async () => {
  const page = await running();
  await emit(page, { type: "plan", total: 1 }, { type: "file-start", file: "big.bin" });
  // The clock stood still from shortly after the page began; start on the next whole second.
  const base = Math.ceil((await clockNow(page)) / 1000) * 1000 - 1000;
  const at = async (t, received) => {
    await tick(page, base + t - (await clockNow(page)));
    await emit(page, { type: "download-progress", received, total: 0 });
    await frame(page);
    return (await view(page)).speed;
  };
  assert.equal(await at(1000, 65536), "", "the first sample only records");
  assert.equal(await at(1100, 131072), "", "0.1 s later: no sample");
  assert.equal(await at(1300, 655360), "1.88 MB/s", "1,966,080 B/s");
  assert.equal(await at(1600, 1179648), "1.81 MB/s", "0.7 × 1,966,080 + 0.3 × 1,747,626.67");
  // A new file's first event only records; the carried-over rate shows with the new file's time.
  await emit(page, { type: "file-start", file: "next.bin" });
  assert.equal((await view(page)).speed, "1.81 MB/s");
  assert.equal(await at(2000, 1000, 0), "1.81 MB/s");
  await emit(page, { type: "download-progress", received: 1000, total: 1900544 * 3 + 1000 });
  await frame(page);
  assert.equal((await view(page)).speed, "1.81 MB/s · 3 sn");
});

test("rate and remaining time: 1.5 MiB/s with 2 of 10 MiB", async () => {
  const page = await running();
  await emit(page, { type: "plan", total: 1 }, { type: "file-start", file: "f" },
    { type: "download-progress", received: 0.5 * MiB, total: 10 * MiB });
  await tick(page, 1000);
  await emit(page, { type: "download-progress", received: 2 * MiB, total: 10 * MiB });
  await frame(page);
  assert.equal((await view(page)).speed, "1.50 MB/s · 6 sn");
  await emit(page, { type: "error", message: "x" });
  assert.equal((await view(page)).speed, "", "fail empties the rate");
});

test("fmtBytes: the worked examples, through the bytes of the current file", async () => {
  const cases = [
    [1023, "1023 B"], [1023.5, "1024 B"], [1024, "1.00 KB"], [1536, "1.50 KB"], [10234, "9.99 KB"], [10235, "10.00 KB"],
    [10240, "10.0 KB"], [MiB - 1, "1024.0 KB"], [MiB, "1.00 MB"], [50 * MiB, "50.0 MB"], [5 * 1024 * MiB, "5.00 GB"],
    [2 * MiB * MiB, "2048.0 GB"],
  ];
  const page = await running();
  await emit(page, { type: "plan", total: 1 });
  for (const [n, text] of cases) {
    await emit(page, { type: "file-start", file: "f" }, { type: "download-progress", received: n, total: 0 });
    await frame(page);
    assert.equal((await view(page)).fileBytes, text, String(n));
  }
  for (const received of [0, -5, undefined]) {
    await emit(page, { type: "file-start", file: "f" }, { type: "download-progress", received, total: 1000 });
    await frame(page);
    assert.equal((await view(page)).fileBytes, "0 B / 1000 B", String(received));
  }
});

test("fmtEta: the worked examples, through the remaining time at 1000 B/s", async () => {
  const cases = [[0.2, "1 sn"], [59, "59 sn"], [59.2, "1 dk"], [61, "1 dk 1 sn"], [125.5, "2 dk 6 sn"], [3600, "60 dk"],
    [3725, "62 dk 5 sn"], [0, ""], [-3, ""]];
  const page = await running();
  await emit(page, { type: "plan", total: 1 }, { type: "file-start", file: "f" }, { type: "download-progress", received: 1000, total: 0 });
  await tick(page, 1000);
  await emit(page, { type: "download-progress", received: 2000, total: 0 });
  await frame(page);
  assert.equal((await view(page)).speed, "1000 B/s");
  for (const [sec, eta] of cases) {
    await emit(page, { type: "file-start", file: "f" }, { type: "download-progress", received: 4000, total: 4000 + sec * 1000 });
    await frame(page);
    assert.equal((await view(page)).speed, eta ? "1000 B/s · " + eta : "1000 B/s", String(sec));
  }
});

test("baseName: the worked examples, through the current file's name", async () => {
  const page = await running();
  for (const [file, name, title] of [["bin/app.dll", "app.dll", "bin/app.dll"], ["a\\b\\c.dat", "c.dat", "a\\b\\c.dat"],
    ["assets/", "assets/", "assets/"], ["plain.txt", "plain.txt", "plain.txt"], [undefined, "", ""]]) {
    await emit(page, { type: "file-start", file });
    const v = await view(page);
    assert.deepEqual([v.fileName, v.fileTitle], [name, title], String(file));
  }
});

test("friendlyError: the six rules, in their order", async () => {
  const R1 = ["Sürüm bilgisi okunamadı", "Sunucudan gelen veri geçersiz. Biraz sonra tekrar dene."];
  const R2 = ["Sunucuya ulaşılamadı", "İnternet bağlantını kontrol edip tekrar dene."];
  const R3 = ["Klasöre yazılamadı", "Farklı bir kurulum klasörü seçip tekrar dene."];
  const R4 = ["Diskte yer yok", "Yer açıp tekrar dene ya da başka bir disk seç."];
  const R5 = "Dosya indirilemedi";
  const R6 = "Bir şeyler ters gitti";
  const cases = [
    ["version.json parse: expected value at line 1 column 1", R1],
    ["Version.JSON Parse: bad", R1],
    ["version.json: error sending request", R2],
    ["dns error: failed to lookup address", R2],
    ["tcp connect error: Connection refused (os error 111)", R2],
    ["operation timed out", R2],
    ["TIMEOUT", R2],
    ["network unreachable", R2],
    ["version.json: Access is denied. (os error 5)", R2],
    ["Permission denied (os error 13)", R3],
    ["Erişim engellendi", R3],
    ["Access is denied", R3],
    ["failed (os error 5)", R3],
    ["failed (os error 53)", R3],
    ["failed (os error 1314)", R3],
    ["denied, and no space left", R3],
    ["There is not enough space on the disk. (os error 112)", R4],
    ["No space left on device (os error 28)", R4],
    ["no space: https://cdn.example/x", R4],
    ["https://cdn.example/bin/app.dll: status code 404", [R5, "https://cdn.example/bin/app.dll: status code 404"]],
    ["HTTP/1.1 500", [R5, "HTTP/1.1 500"]],
    ["bad status", [R5, "bad status"]],
    ["https://dns.example/app.dll: status code 404", R2],
    ["https://cdn.example/timeout/a: status code 500", R2],
    ["Nolt.exe bulunamadı", [R6, "Nolt.exe bulunamadı"]],
    ["os error 2", [R6, "os error 2"]],
  ];
  const page = await running();
  for (const [message, [title, detail]] of cases) {
    await emit(page, { type: "error", message });
    const v = await view(page);
    assert.deepEqual([v.errTitle, v.errDetail, v.errTip], [title, detail, message], message);
    await retry(page);
    await emit(page, { type: "status", text: "again" });
  }
  for (const message of [undefined, ""]) {
    await emit(page, { type: "error", message });
    const v = await view(page);
    assert.deepEqual([v.errTitle, v.errDetail, v.errTip], [R6, "Bilinmeyen hata", ""]);
    await retry(page);
  }
});
