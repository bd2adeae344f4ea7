// Which parts of the page the stage fails to hold whole, as the body of a function that runs in
// the page (the page tests evaluate it in Chromium, the end-to-end tests in the real window).
// Checked: each shown element with text of its own, the pill, the orb, the bar, the error box, the
// badge and each control, against the stage's content box, the room the column has. Shown means
// displayed, not hidden and not fully transparent, itself or through a parent.
export const CUT_OFF = `
  const stage = document.querySelector(".stage");
  const r = stage.getBoundingClientRect();
  const cs = getComputedStyle(stage);
  const box = { top: r.top + parseFloat(cs.paddingTop), bottom: r.bottom - parseFloat(cs.paddingBottom),
    left: r.left + parseFloat(cs.paddingLeft), right: r.right - parseFloat(cs.paddingRight) };
  const ownText = (n) => [...n.childNodes].some((c) => c.nodeType === Node.TEXT_NODE && c.textContent.trim() !== "");
  const shown = (n) => n.checkVisibility({ opacityProperty: true, visibilityProperty: true });
  const named = (n) => n.localName + (n.id ? "#" + n.id : "") + (n.classList.length ? "." + [...n.classList].join(".") : "");
  const checked = [...stage.querySelectorAll("*")].filter((n) => shown(n) &&
    (ownText(n) || n.matches("#pill, .orb, .done-badge, .bar, .err, button, input")));
  const out = checked.filter((n) => {
    const e = n.getBoundingClientRect();
    return e.top < box.top - 0.5 || e.bottom > box.bottom + 0.5 || e.left < box.left - 0.5 || e.right > box.right + 0.5;
  }).map((n) => {
    const e = n.getBoundingClientRect();
    return named(n) + " " + Math.round(e.left) + "," + Math.round(e.top) + ".." + Math.round(e.right) + "," + Math.round(e.bottom);
  });
  return { checked: checked.map(named), out };`;
