(function () {
  "use strict";

  const AUTO_START_MS = 2200;
  const DONE_DELAY_MS = 450;
  const CLOSE_AFTER_LAUNCH_MS = 900;
  const CANCEL_FALLBACK_MS = 6000;
  // The page cannot read the system's double-click time; this is Windows' default. A press that
  // comes this soon after its button took a new role is the rest of a double-click on the old one.
  const ROLE_CHANGE_GUARD_MS = 500;

  const HINT_DEFAULT = "Eksik veya bozuk dosyalar CDN’den otomatik tamamlanır.";
  const HINT_AUTO = "Kontrol birazdan otomatik başlıyor. Klasörü değiştirmek istersen şimdi Değiştir’e bas.";
  const HINT_PAUSED = "Otomatik başlatma duraklatıldı. Hazır olduğunda Kur / Güncelle’ye bas.";

  // The host's drag handling moves the window from elements that carry this attribute.
  const DRAG_REGION_ATTR = "data-drag-region";
  const NO_DRAG = "button, input, textarea, select, a, [data-no-drag]";
  const BRIDGE_MISSING = "Sayfa köprüsü bulunamadı.";
  const FOLDER_PICKER_COMMAND = "dialog:open";

  const T = window.noltBridge || {};
  const invoke = typeof T.invoke === "function"
    ? (command, args) => (args === undefined ? T.invoke(command) : T.invoke(command, args))
    : () => Promise.reject(new Error(BRIDGE_MISSING));
  const listen = typeof T.listen === "function" ? (event, handler) => T.listen(event, handler) : null;
  // Shows the page and settles once what it shows is on the screen; without the host's word, at
  // once. The host shows the page only from the first call. The page waits until it can be drawn
  // whole (for 1.5 s at most): its fonts ready and its logo decoded, and drawn only with its
  // pixels, never before them.
  const DRAWABLE_WAIT_MS = 1500;
  const drawable = () => {
    const logo = document.querySelector(".logo");
    const waits = [document.fonts ? document.fonts.ready : null];
    if (logo && typeof logo.decode === "function") {
      logo.decoding = "sync";
      waits.push(logo.decode());
    }
    const ready = Promise.all(waits.map((wait) => Promise.resolve(wait).catch(() => {})));
    return Promise.race([ready, new Promise((r) => setTimeout(r, DRAWABLE_WAIT_MS))]);
  };
  // The entrance is held at its first frame until that frame is on the screen, which on a busy
  // machine comes a few hundred milliseconds after the reveal; a host that is slower than this
  // to answer sees it play all the same.
  const ENTRANCE_HOLD_MS = 1000;
  const onScreen = () => {
    const body = document.body;
    const revealed = drawable().then(() => body.classList.add("is-revealed", "is-entering"));
    const shown = typeof T.onScreen === "function" ? revealed.then(() => T.onScreen()) : Promise.resolve();
    const play = () => body.classList.remove("is-entering");
    revealed.then(() => Promise.race([shown, new Promise((r) => setTimeout(r, ENTRANCE_HOLD_MS))]))
      .then(play, play);
    return shown;
  };

  const byId = (id) => document.getElementById(id);
  const el = {
    body: document.body,
    close: byId("close"),
    pill: byId("pill"),
    pillText: byId("pill-text"),
    viewMain: byId("view-main"),
    viewDone: byId("view-done"),
    dir: byId("dir"),
    browse: byId("browse"),
    hint: byId("hint"),
    action: byId("action"),
    go: byId("go"),
    progress: byId("progress"),
    status: byId("status"),
    percent: byId("percent"),
    bar: byId("bar"),
    barFill: byId("bar-fill"),
    fileName: byId("file-name"),
    fileBytes: byId("file-bytes"),
    overall: byId("overall"),
    speed: byId("speed"),
    err: byId("err"),
    errTitle: byId("err-title"),
    errDetail: byId("err-detail"),
    cancel: byId("cancel"),
    doneTitle: byId("done-title"),
    doneMsg: byId("done-msg"),
    donePath: byId("done-path"),
    open: byId("open"),
    verify: byId("verify"),
  };

  const s = {
    phase: "idle",
    autoTimer: 0,
    cancelTimer: 0,
    raf: 0,
    version: "",
    planned: false,
    total: 0,
    done: 0,
    curGot: 0,
    curTot: 0,
    speed: 0,
    lastT: 0,
    lastB: 0,
  };

  // The string form of a value, empty for a missing one.
  const text = (v) => (v === undefined || v === null ? "" : String(v));
  const isBusyPhase = () => s.phase === "running" || s.phase === "cancelling";
  // "iptal" in any case; the dotted capital İ counts as a capital i.
  const isCancelText = (t) => /[iIİ][pP][tT][aA][lL]/.test(text(t));

  function reveal(node, open) {
    clearTimeout(node._settle);
    node.classList.remove("is-settled");
    node.classList.toggle("is-open", open);
    node.setAttribute("aria-hidden", open ? "false" : "true");
    node.toggleAttribute("inert", !open);
    if (open) node._settle = setTimeout(() => node.classList.add("is-settled"), 460);
  }

  function setPill(kind, pillText) {
    el.pill.setAttribute("data-state", kind);
    el.pillText.textContent = pillText;
  }

  function setBusy(on) {
    el.body.classList.toggle("is-busy", on);
    el.browse.disabled = on;
  }

  function setStatus(statusText) {
    el.status.textContent = statusText;
  }

  function setDir(path) {
    const value = text(path);
    el.dir.value = value;
    el.dir.title = value;
    requestAnimationFrame(showDirEnd);
  }

  function showDirEnd() {
    el.dir.scrollLeft = el.dir.scrollWidth;
    // A path scrolled to its end fades its start edge instead of showing half a letter there.
    el.dir.classList.toggle("is-scrolled", el.dir.scrollLeft > 0);
  }

  // Focus by Tab selects the whole path (WebView2 before the focus event, WebKitGTK after it) and
  // leaving the field scrolls it back to its start; the end of the path, where the folder's own
  // name stands, is what must stay in view, with nothing selected.
  function onDirFocus() {
    caretToEnd();
    requestAnimationFrame(caretToEnd);
  }

  function caretToEnd() {
    const end = el.dir.value.length;
    el.dir.setSelectionRange(end, end);
    showDirEnd();
  }

  // The web view scrolls the field back only after the blur has been handled.
  function onDirBlur() {
    requestAnimationFrame(showDirEnd);
  }

  // A button's label is its role; the time of the last change is kept on the button.
  function setRole(button, label) {
    if (button.textContent !== label) button._roleSince = performance.now();
    button.textContent = label;
  }

  const justChanged = (button) =>
    button._roleSince !== undefined && performance.now() - button._roleSince < ROLE_CHANGE_GUARD_MS;

  // A press on a button that has just changed its role is not a press of its new role.
  const pressOf = (button, handler) => () => {
    if (!justChanged(button)) handler();
  };

  // The countdown's wait for the screen, dropped by stopCountdown; null when none.
  let screenWait = null;

  // The count begins once the user can see it: on a busy machine the window shows the page
  // seconds after it runs, and a count that ran unseen would leave no time for "Değiştir".
  function startCountdown(shown) {
    s.phase = "countdown";
    el.hint.textContent = HINT_AUTO;
    setPill("idle", "Birazdan başlıyor");
    screenWait = shown;
    shown.then(() => {
      if (screenWait !== shown) return;
      screenWait = null;
      if (s.phase === "countdown") beginCount();
    });
  }

  function beginCount() {
    el.go.style.setProperty("--auto", AUTO_START_MS + "ms");
    el.go.classList.remove("is-counting");
    void el.go.offsetWidth; // restart the fill animation from zero
    el.go.classList.add("is-counting");
    s.autoTimer = setTimeout(() => {
      s.autoTimer = 0;
      if (s.phase === "countdown") start();
    }, AUTO_START_MS);
  }

  function stopCountdown() {
    screenWait = null;
    if (s.autoTimer) clearTimeout(s.autoTimer);
    s.autoTimer = 0;
    el.go.classList.remove("is-counting");
  }

  function pause(pillText, hint) {
    stopCountdown();
    s.phase = "paused";
    setPill("warn", pillText);
    el.hint.textContent = hint;
  }

  function resetProgress() {
    s.version = "";
    s.planned = false;
    s.total = 0;
    s.done = 0;
    s.curGot = 0;
    s.curTot = 0;
    s.speed = 0;
    s.lastT = 0;
    s.lastB = 0;
    el.bar.classList.remove("is-error", "is-done");
    el.bar.classList.add("is-indeterminate");
    el.barFill.style.width = "0%";
    el.percent.textContent = "";
    el.fileName.textContent = "Bağlanılıyor…";
    el.fileName.title = "";
    el.fileBytes.textContent = "";
    el.overall.textContent = "";
    el.speed.textContent = "";
    el.err.hidden = true;
    el.cancel.disabled = false;
    setRole(el.cancel, "İptal");
    el.cancel.classList.remove("is-retry");
  }

  function enterRunning() {
    stopCountdown();
    clearTimeout(s.cancelTimer);
    s.phase = "running";
    resetProgress();
    setBusy(true);
    setPill("work", "Kontrol ediliyor");
    setStatus("Başlatılıyor…");
    el.hint.textContent = HINT_DEFAULT;
    reveal(el.viewDone, false);
    reveal(el.viewMain, true);
    reveal(el.action, false);
    reveal(el.progress, true);
  }

  async function start() {
    if (isBusyPhase()) return;
    enterRunning();
    try {
      await invoke("start_install", { dir: el.dir.value });
    } catch (e) {
      fail(text(e));
    }
  }

  function finish(dir) {
    clearTimeout(s.cancelTimer);
    s.phase = "done";
    el.bar.classList.remove("is-indeterminate");
    el.bar.classList.add("is-done");
    el.barFill.style.width = "100%";
    el.percent.textContent = "100%";
    setBusy(false);
    setPill("ok", "Güncel");
    setStatus("Tamamlandı");
    el.doneTitle.textContent = s.total === 0 ? "Her şey güncel" : "Kurulum tamamlandı";
    el.doneMsg.textContent = s.version ? "Nolt v" + s.version + " kullanıma hazır." : "Nolt kullanıma hazır.";
    el.doneMsg.classList.remove("is-error");
    const path = text(dir) || el.dir.value;
    el.donePath.textContent = path;
    el.donePath.title = path;
    el.open.disabled = false;
    setRole(el.open, "Nolt’i Aç");
    setTimeout(() => {
      if (s.phase !== "done") return;
      reveal(el.viewMain, false);
      reveal(el.viewDone, true);
      el.open.focus({ preventScroll: true });
    }, DONE_DELAY_MS);
  }

  function fail(msg) {
    clearTimeout(s.cancelTimer);
    s.phase = "error";
    setBusy(false);
    el.bar.classList.remove("is-indeterminate");
    el.bar.classList.add("is-error");
    if (!s.planned) el.barFill.style.width = "100%";
    setPill("err", "Hata");
    setStatus("Durduruldu");
    el.speed.textContent = "";
    const friendly = friendlyError(msg);
    el.errTitle.textContent = friendly.title;
    el.errDetail.textContent = friendly.detail;
    el.err.title = text(msg);
    el.err.hidden = false;
    markCutStart(el.errDetail);
    el.cancel.disabled = false;
    setRole(el.cancel, "Tekrar dene");
    el.cancel.classList.add("is-retry");
  }

  function cancelled() {
    clearTimeout(s.cancelTimer);
    setBusy(false);
    reveal(el.progress, false);
    reveal(el.action, true);
    pause("İptal edildi", "İndirme iptal edildi. Devam etmek için Kur / Güncelle’ye bas.");
  }

  function onEvent(ev) {
    if (!ev || typeof ev !== "object" || !ev.type) return;
    if (s.phase === "idle" || s.phase === "countdown" || s.phase === "paused") {
      if (ev.type === "status" && isCancelText(ev.text)) return;
      enterRunning();
    }
    if (s.phase === "done" || s.phase === "error") return;
    const live = s.phase === "running";
    switch (ev.type) {
      case "status": {
        const statusText = text(ev.text);
        if (isCancelText(statusText)) cancelled();
        else setStatus(statusText);
        break;
      }
      case "manifest":
        onManifest(ev);
        break;
      case "plan":
        onPlan(ev, live);
        break;
      case "file-start":
        onFileStart(ev, live);
        break;
      case "download-progress":
        trackProgress(Number(ev.received) || 0, Number(ev.total) || 0);
        schedule();
        break;
      case "file-done":
        onFileDone(ev);
        break;
      case "ready":
        finish(ev.dir);
        break;
      case "error":
        fail(ev.message);
        break;
      default:
        break;
    }
  }

  // Progress display.

  function onManifest(ev) {
    s.version = text(ev.version);
    setStatus("Dosyalar denetleniyor…");
  }

  function onPlan(ev, live) {
    s.planned = true;
    s.total = ev.total | 0;
    s.done = 0;
    if (ev.version) s.version = text(ev.version);
    el.bar.classList.remove("is-indeterminate");
    if (s.total === 0) {
      setStatus("Her şey güncel");
      el.fileName.textContent = "Doğrulama tamamlandı";
      el.overall.textContent = "Tüm dosyalar yerinde";
      if (live) setPill("ok", "Güncel");
    } else {
      setStatus(s.total + " dosya indirilecek");
      el.overall.textContent = "0 / " + s.total + " dosya";
      if (live) setPill("work", "Güncelleniyor");
    }
    schedule();
  }

  function onFileStart(ev, live) {
    s.curGot = 0;
    s.curTot = 0;
    s.lastT = 0;
    s.lastB = 0;
    el.fileName.textContent = baseName(ev.file);
    el.fileName.title = text(ev.file);
    el.bar.classList.remove("is-indeterminate");
    if (live) setStatus("İndiriliyor");
    schedule();
  }

  function onFileDone(ev) {
    s.done = ev.doneFiles | 0;
    if (ev.totalFiles) s.total = ev.totalFiles | 0;
    s.curGot = 0;
    s.curTot = 0;
    schedule();
  }

  function trackProgress(got, tot) {
    s.curGot = got;
    s.curTot = tot;
    const now = performance.now();
    if (s.lastT === 0) {
      s.lastT = now;
      s.lastB = got;
      return;
    }
    const dt = (now - s.lastT) / 1000;
    if (dt < 0.25) return;
    const instant = Math.max(0, (got - s.lastB) / dt);
    s.speed = s.speed === 0 ? instant : 0.7 * s.speed + 0.3 * instant;
    s.lastT = now;
    s.lastB = got;
  }

  function schedule() {
    if (s.raf) return;
    s.raf = requestAnimationFrame(render);
  }

  function render() {
    s.raf = 0;
    if (!isBusyPhase()) return;
    const fraction = s.curTot ? Math.min(s.curGot / s.curTot, 1) : 0;
    let p;
    if (s.total) p = (s.done + (s.done < s.total ? fraction : 0)) / s.total;
    else p = s.planned ? 1 : 0;
    p = Math.min(Math.max(p, 0), 1);
    if (!el.bar.classList.contains("is-indeterminate")) {
      el.barFill.style.width = (p * 100).toFixed(2) + "%";
      el.percent.textContent = Math.floor(p * 100) + "%";
    }
    if (s.total) el.overall.textContent = s.done + " / " + s.total + " dosya";
    if (s.curTot) el.fileBytes.textContent = fmtBytes(s.curGot) + " / " + fmtBytes(s.curTot);
    else if (s.curGot) el.fileBytes.textContent = fmtBytes(s.curGot);
    if (s.speed > 0 && s.curGot) {
      const eta = s.curTot ? fmtEta((s.curTot - s.curGot) / s.speed) : "";
      el.speed.textContent = fmtBytes(s.speed) + "/s" + (eta ? " · " + eta : "");
    }
  }

  function fmtBytes(n) {
    if (typeof n !== "number" || !(n > 0)) return "0 B";
    const units = ["B", "KB", "MB", "GB"];
    let value = n;
    let unit = 0;
    while (value >= 1024 && unit < units.length - 1) {
      value /= 1024;
      unit++;
    }
    const decimals = unit === 0 ? 0 : value < 10 ? 2 : 1;
    return value.toFixed(decimals) + " " + units[unit];
  }

  function fmtEta(sec) {
    if (typeof sec !== "number" || !Number.isFinite(sec) || sec <= 0) return "";
    const whole = Math.ceil(sec);
    if (whole < 60) return whole + " sn";
    const m = Math.floor(whole / 60);
    const r = whole % 60;
    return r ? m + " dk " + r + " sn" : m + " dk";
  }

  function baseName(p) {
    const whole = text(p);
    const pieces = whole.split(/[\\/]/);
    return pieces[pieces.length - 1] || whole;
  }

  const ERROR_RULES = [
    [["version.json parse"], "Sürüm bilgisi okunamadı", "Sunucudan gelen veri geçersiz. Biraz sonra tekrar dene."],
    [["version.json", "dns", "connect", "timed out", "timeout", "network"], "Sunucuya ulaşılamadı",
      "İnternet bağlantını kontrol edip tekrar dene."],
    [["denied", "permission", "erişim", "os error 5", "os error 13"], "Klasöre yazılamadı",
      "Farklı bir kurulum klasörü seçip tekrar dene."],
    [["os error 112", "no space"], "Diskte yer yok", "Yer açıp tekrar dene ya da başka bir disk seç."],
    [["http", "status"], "Dosya indirilemedi", null],
  ];

  // The detail box shows the last lines of a long text, where the system's reason and code stand;
  // a text cut at its start fades in there.
  function markCutStart(node) {
    const range = document.createRange();
    range.selectNodeContents(node);
    node.classList.toggle("is-cut", range.getBoundingClientRect().height > node.clientHeight + 1);
  }

  function friendlyError(msg) {
    const raw = text(msg) || "Bilinmeyen hata";
    const low = raw.toLowerCase();
    for (const [needles, title, detail] of ERROR_RULES) {
      if (needles.some((needle) => low.includes(needle))) return { title, detail: detail === null ? raw : detail };
    }
    return { title: "Bir şeyler ters gitti", detail: raw };
  }

  // Folder picker, buttons, keys.

  async function pickDir() {
    const options = { directory: true, multiple: false, title: "Kurulum klasörü" };
    if (el.dir.value) options.defaultPath = el.dir.value;
    if (T.dialog && typeof T.dialog.open === "function") return T.dialog.open(options);
    return invoke(FOLDER_PICKER_COMMAND, { options });
  }

  // The uninstall removes the install folder whole, so a picked folder gets a Nolt folder of its
  // own inside it, joined with the picked text's own separator; a folder named Nolt, or one that
  // Nolt already lives in, is used as it is.
  async function installFolderFor(picked) {
    const separator = (picked.match(/[\\/]/) || ["/"])[0];
    const names = picked.split(separator).filter((name) => name !== "");
    if (names.length > 0 && /^nolt$/i.test(names[names.length - 1])) return picked;
    try {
      if ((await invoke("holds_install", { dir: picked })) === true) return picked;
    } catch {
      // Without the answer, a folder of its own is the safe choice.
    }
    return picked + (picked.endsWith(separator) ? "" : separator) + "Nolt";
  }

  async function onBrowse() {
    if (isBusyPhase()) return;
    if (s.phase === "countdown") pause("Duraklatıldı", HINT_PAUSED);
    let answer;
    try {
      answer = await pickDir();
    } catch {
      el.hint.textContent = "Klasör seçici açılamadı.";
      return;
    }
    const chosen = Array.isArray(answer) ? answer[0] : answer;
    if (!chosen) return;
    setDir(await installFolderFor(text(chosen)));
    if (s.phase !== "error") pause("Klasör değişti", "Yeni klasör seçildi. Başlamak için Kur / Güncelle’ye bas.");
  }

  async function onCancel() {
    if (s.phase === "error") {
      start();
      return;
    }
    if (s.phase !== "running") return;
    s.phase = "cancelling";
    el.cancel.disabled = true;
    setRole(el.cancel, "İptal ediliyor…");
    setStatus("İptal ediliyor…");
    setPill("warn", "İptal ediliyor");
    s.cancelTimer = setTimeout(() => {
      if (s.phase === "cancelling") cancelled();
    }, CANCEL_FALLBACK_MS);
    try {
      await invoke("cancel_install");
    } catch {
      // the fallback timer closes the cancellation
    }
  }

  async function onOpen() {
    el.open.disabled = true;
    setRole(el.open, "Başlatılıyor…");
    try {
      await invoke("launch_nolt");
    } catch (e) {
      el.open.disabled = false;
      setRole(el.open, "Nolt’i Aç");
      el.doneMsg.textContent = text(e);
      el.doneMsg.classList.add("is-error");
      return;
    }
    setTimeout(() => {
      invoke("quit_app").catch(() => {});
    }, CLOSE_AFTER_LAUNCH_MS);
  }

  async function onClose() {
    stopCountdown();
    if (isBusyPhase()) {
      try {
        await invoke("cancel_install");
      } catch {
        // closing goes on regardless
      }
    }
    try {
      await invoke("quit_app");
    } catch {
      try {
        if (typeof T.closeWindow === "function") await T.closeWindow();
      } catch {
        // nothing more to try
      }
    }
  }

  function onKey(e) {
    const key = String(e.key || "").toLowerCase();
    if (key === "f5" || (key === "r" && (e.ctrlKey || e.metaKey))) {
      e.preventDefault();
      return;
    }
    // Enter on a focused button presses that button, as the browser does by itself.
    const onButton = e.target instanceof Element && e.target.closest("button") !== null;
    if (key === "enter" && !onButton && (s.phase === "countdown" || s.phase === "paused")) {
      e.preventDefault();
      start();
    }
  }

  // Drawings stay unmarked: a press on an icon lands on the drawing, which then moves nothing.
  function markDragRegions() {
    for (const node of document.querySelectorAll("body, body *")) {
      if (node instanceof HTMLElement && !node.closest(NO_DRAG)) node.setAttribute(DRAG_REGION_ATTR, "");
    }
  }

  async function init() {
    markDragRegions();
    reveal(el.progress, false);
    reveal(el.viewDone, false);
    let config = null;
    try {
      config = await invoke("get_config");
    } catch {
      config = null;
    }
    setDir(config && typeof config === "object" && config.installDir ? config.installDir : "");
    if (listen) {
      try {
        await listen("boot:event", (record) =>
          onEvent(record && typeof record === "object" && "payload" in record ? record.payload : record));
      } catch {
        // without a subscription the page still starts runs
      }
    }
    // The first settled state, whichever it is: from here on the page is shown.
    const shown = onScreen().catch(() => {});
    if (s.phase === "idle") startCountdown(shown);
  }

  el.go.addEventListener("click", () => start());
  el.browse.addEventListener("click", onBrowse);
  el.cancel.addEventListener("click", pressOf(el.cancel, onCancel));
  el.open.addEventListener("click", pressOf(el.open, onOpen));
  el.verify.addEventListener("click", () => start());
  el.close.addEventListener("click", onClose);
  el.dir.addEventListener("focus", onDirFocus);
  el.dir.addEventListener("blur", onDirBlur);
  document.addEventListener("contextmenu", (e) => e.preventDefault());
  document.addEventListener("keydown", onKey);

  init();
})();
