(function () {
  "use strict";

  const bar = document.getElementById("bar");
  const fill = document.getElementById("bar-fill");
  const progress = document.getElementById("progress");
  const viewDone = document.getElementById("view-done");
  if (!bar || !fill || !progress || !viewDone) return;
  const body = document.body;

  function state() {
    if (viewDone.classList.contains("is-open")) return "done";
    if (!progress.classList.contains("is-open")) return "idle";
    if (bar.classList.contains("is-error")) return "error";
    if (bar.classList.contains("is-done")) return "done";
    if (bar.classList.contains("is-indeterminate")) return "indet";
    return "det";
  }

  function sync() {
    const w = parseFloat(fill.style.width);
    const p = Math.min(Math.max((Number.isNaN(w) ? 0 : w) / 100, 0), 1);
    body.style.setProperty("--p", String(p));
    const next = state();
    if (body.getAttribute("data-ui") !== next) body.setAttribute("data-ui", next);
  }

  const observer = new MutationObserver(sync);
  observer.observe(bar, { attributeFilter: ["class"] });
  observer.observe(fill, { attributeFilter: ["style"] });
  observer.observe(progress, { attributeFilter: ["class"] });
  observer.observe(viewDone, { attributeFilter: ["class"] });
  sync();
})();
