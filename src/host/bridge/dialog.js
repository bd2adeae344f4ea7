// Adds the folder dialog to the page bridge object once the host's bridge script has made it.
(() => {
  'use strict';
  const bridge = window.noltBridge;
  if (!bridge || bridge.dialog) return;
  bridge.dialog = Object.freeze({
    open: (options) => bridge.invoke('dialog:open', { options: options === undefined ? {} : options }),
  });
})();
