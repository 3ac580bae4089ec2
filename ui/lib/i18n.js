// The pages' texts in the user's language. The Korean texts as written are the message ids; the
// native side hands the run's catalog over before any module runs (globalThis.lumbrexCatalog:
// the language, its plural rule and its messages, built from po/ at build time), and without one
// the texts are shown as written. The marks are xgettext's keywords (scripts/update-pot).

let catalog = globalThis.lumbrexCatalog ?? null;

// For the tests: a catalog as the build makes it, or null for the source texts.
export function setCatalog(c) {
  catalog = c;
}

export const language = () => catalog?.lang ?? 'ko';

function fillIn(text, args) {
  return text.replace(/\{(\d+)\}/g, (whole, i) => (Number(i) < args.length ? String(args[Number(i)]) : whole));
}

// One text, its numbered placeholders ({0}, {1}…) filled with args.
export function t(msgid, ...args) {
  const found = catalog?.messages?.[msgid]?.[0];
  return fillIn(found || msgid, args);
}

// The text for n things (msgid for one, plural otherwise in the source), as ngettext picks it;
// {0} and on are args.
export function nt(msgid, plural, n, ...args) {
  let text = n === 1 ? msgid : plural;
  const forms = catalog?.messages?.[msgid];
  if (forms) {
    const form = forms[catalog.plural(n)];
    if (form) text = form;
  }
  return fillIn(text, args);
}

// Marks a text for the template where it is written; t() translates it where it is shown.
export const N_ = (text) => text;

// A text in the pages' markup is one to translate when it is in the source language.
const SOURCE_TEXT = /[\u1100-\u11ff\u3130-\u318f\uac00-\ud7a3]/;
const ATTRIBUTES = ['title', 'placeholder', 'aria-label'];

// Every translatable text of the markup under root, as fn(text, put) with put(translated)
// writing it back in place: the template's extraction and the pages' translation walk alike.
export function eachMarkupText(root, fn) {
  const doc = root.ownerDocument ?? root;
  const walker = doc.createTreeWalker(root, 4 /* NodeFilter.SHOW_TEXT */);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.nodeValue.trim();
    if (!SOURCE_TEXT.test(text)) continue;
    const at = node.nodeValue.indexOf(text);
    const before = node.nodeValue.slice(0, at);
    const after = node.nodeValue.slice(at + text.length);
    fn(text, (v) => (node.nodeValue = before + v + after));
  }
  for (const el of root.querySelectorAll('*')) {
    for (const name of ATTRIBUTES) {
      const text = el.getAttribute(name);
      if (text && SOURCE_TEXT.test(text)) fn(text.trim(), (v) => el.setAttribute(name, v));
    }
  }
}

// Puts the page's markup into the run's language.
export function translateDocument(doc) {
  if (!catalog) return;
  doc.documentElement.lang = catalog.lang;
  eachMarkupText(doc.documentElement, (text, put) => put(t(text)));
}
