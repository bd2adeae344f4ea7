// The page's side of the window host: command calls, event subscriptions, closing the window,
// telling when the page's frame is on the screen, and window dragging from elements that carry
// data-drag-region.
(() => {
  'use strict';
  if (window.noltBridge) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.nolt;
  if (!channel) return;

  // Every answer comes back as a JSON text {ok, value} or {ok: false, error}.
  const post = (message) => channel.postMessage(message).then((reply) => {
    const answer = JSON.parse(reply);
    if (!answer.ok) throw answer.error;
    return answer.value;
  });

  const invoke = (command, args) => {
    let message;
    try {
      message = JSON.stringify({ command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post(message);
  };

  const listeners = new Map();
  let nextListenerId = 1;

  const listen = (event, handler) => {
    const name = String(event);
    const id = nextListenerId++;
    listeners.set(id, { event: name, handler });
    return invoke('event:listen', { event: name, handler: id }).then(
      () => () => {
        listeners.delete(id);
        return invoke('event:unlisten', { event: name, eventId: id });
      },
      (error) => {
        listeners.delete(id);
        throw error;
      });
  };

  // The host sends events in batches, in the order they were sent: [[event, payload], ...].
  const deliver = (batch) => {
    for (const [event, payload] of batch) {
      for (const [id, listener] of listeners) {
        if (listener.event !== event) continue;
        try {
          listener.handler({ event, id, payload });
        } catch (error) {
          console.error(error);
        }
      }
    }
  };
  Object.defineProperty(window, '__noltDeliver', { value: deliver });

  const closeWindow = () => invoke('window:close', {});

  // The host's style sheet keeps the page unseen until the page first asks whether it is on the
  // screen, which it does once its first state is settled: the window shows its dark ground
  // meanwhile, never a state half set up. A page that never asks is shown 30 s after its load
  // (its first answers can take many seconds on a busy machine).
  const show = () => document.documentElement.setAttribute('data-nolt-shown', '');
  window.addEventListener('load', () => setTimeout(show, 30000));

  // Shows the page and settles once what it has drawn so far is on the screen. The second frame
  // begins only after the first has been drawn in the page's process; the host then answers once
  // its window has drawn the web view and the display has the pixels.
  const onScreen = () => new Promise((resolve) => {
    show();
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  })
    .then(() => post(JSON.stringify({ plumbing: 'on_screen' })))
    .then(() => {});

  Object.defineProperty(window, 'noltBridge', {
    value: { invoke, listen, closeWindow, onScreen },
    enumerable: true,
  });

  const DRAG_MARKER = 'data-drag-region';
  const CLICKABLE_TAGS = new Set(['a', 'button', 'input', 'select', 'textarea', 'label', 'summary']);
  const CLICKABLE_ROLES = new Set(
    ['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']);

  const isClickable = (element) => {
    if (CLICKABLE_TAGS.has(element.localName)) return true;
    const editable = element.getAttribute('contenteditable');
    if (editable !== null && editable.toLowerCase() !== 'false') return true;
    const tabindex = element.getAttribute('tabindex');
    if (tabindex !== null && tabindex.trim() !== '-1') return true;
    const role = element.getAttribute('role');
    return role !== null && CLICKABLE_ROLES.has(role.trim().toLowerCase());
  };

  // The nearest marked element decides; a marker only makes its own element a handle, so a press
  // on a child of a marked element (an icon inside a marked box) moves nothing.
  const isDragHandle = (target) => {
    for (let element = target; element instanceof Element; element = element.parentElement) {
      if (element.hasAttribute(DRAG_MARKER)) return element === target;
      if (isClickable(element)) return false;
    }
    return false;
  };

  document.addEventListener('mousedown', (press) => {
    if (press.button !== 0 || (press.detail !== 1 && press.detail !== 2)) return;
    if (!isDragHandle(press.target)) return;
    press.preventDefault();
    press.stopImmediatePropagation();
    const command = press.detail === 2 ? 'window:internal_toggle_maximize' : 'window:start_dragging';
    invoke(command, {}).catch((error) => console.error(error));
  }, true);
})();
