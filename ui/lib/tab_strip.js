// Tab elements: created once per window and then changed in place. Rebuilding the strip on
// every poll destroyed the tab under the pointer between press and release, losing the click.
import { installTabReorder } from './tab_reorder.js';
import { t } from './i18n.js';

// handlers: press(hwnd), click(hwnd), menu(hwnd), close(hwnd), dragStart(), drop(tabs, from, to).
export function createTabElement(doc, hwnd, handlers) {
  const el = doc.createElement('div');
  el.className = 'tab';
  el.dataset.hwnd = String(hwnd);

  const ico = doc.createElement('span');
  ico.className = 'ico';
  const lbl = doc.createElement('span');
  lbl.className = 'lbl';
  // The title's part sits in an isolate of its own: whatever bidi controls it carries end
  // with the element and cannot reorder the name and the separator before it.
  const part = doc.createElement('bdi');
  lbl.append(doc.createTextNode(''), part);
  const close = doc.createElement('span');
  close.className = 'tclose';
  close.textContent = '✕';
  close.title = t('이 프로그램 닫기');
  el.append(ico, lbl, close);

  const onClose = (e) => close.contains(e.target);
  el.addEventListener('pointerdown', (e) => {
    if (e.button === 0 && !onClose(e)) handlers.press(hwnd);
  });
  const reorder = installTabReorder(el, { onStart: handlers.dragStart, onDrop: handlers.drop });
  el.addEventListener('click', (e) => {
    if (!reorder.dragged() && !onClose(e)) handlers.click(hwnd);
  });
  el.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    handlers.menu(hwnd);
  });
  close.addEventListener('click', (e) => {
    e.stopPropagation();
    handlers.close(hwnd);
  });
  return el;
}

// Writes only what differs, so that unchanged tabs cause no document changes. Labels are
// other programs' window titles: they go in as text, never as markup. `part` is the end of
// the label that came from the title.
export function updateTabElement(el, { className, label, part = '', iconUrl }) {
  if (el.className !== className) el.className = className;
  if (el.title !== label) el.title = label;
  const lbl = el.querySelector('.lbl');
  const shown = label.endsWith(part) ? part : '';
  const head = label.slice(0, label.length - shown.length);
  const [headNode, partNode] = lbl.childNodes;
  if (headNode.data !== head) headNode.data = head;
  if (partNode.textContent !== shown) partNode.textContent = shown;
  if (iconUrl) {
    const ico = el.querySelector('.ico');
    if (ico.tagName !== 'IMG' || ico.getAttribute('src') !== iconUrl) {
      const img = el.ownerDocument.createElement('img');
      img.className = 'ico';
      img.alt = '';
      img.src = iconUrl;
      ico.replaceWith(img);
    }
  }
}

export function tabClassName(hwnd, { activeHwnd, attached }) {
  if (hwnd !== activeHwnd) return 'tab';
  return attached ? 'tab active' : 'tab active detached';
}
