import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { po } from 'gettext-parser';
import { JSDOM } from 'jsdom';

import { nt, setCatalog, t, translateDocument } from '../../ui/lib/i18n.js';
import { jumpItemsFor } from '../../ui/lib/jump_items.js';

const root = new URL('../../', import.meta.url).pathname;
const HANGUL = /[\uac00-\ud7a3]/;
const template = po.parse(readFileSync(path.join(root, 'po/lumbrex.pot')));
const templateIds = new Set(Object.keys(template.translations['']).filter((id) => id !== ''));

// The catalog as the build hands it to the pages, made by the build's own script.
const work = mkdtempSync(path.join(tmpdir(), 'lumbrex-i18n-'));
after(() => rmSync(work, { recursive: true, force: true }));
function pageCatalog(lang) {
  const out = path.join(work, `${lang}.js`);
  execFileSync(process.execPath, [path.join(root, 'scripts/po-catalog.mjs'), path.join(root, `po/${lang}.po`), out]);
  const sandbox = {};
  new Function('globalThis', readFileSync(out, 'utf8'))(sandbox);
  return sandbox.lumbrexCatalog;
}

function pageScripts(dir = path.join(root, 'ui')) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const file = path.join(dir, e.name);
    if (e.isDirectory()) return e.name === 'node_modules' ? [] : pageScripts(file);
    return e.name.endsWith('.js') ? [file] : [];
  });
}

// String literals, the way a reader of the source sees them; comments are passed over.
const LITERAL = /\/\/[^\n]*|\/\*[\s\S]*?\*\/|'(?:\\.|[^'\\\n])*'|"(?:\\.|[^"\\\n])*"|`(?:\\.|[^`\\])*`/g;

test('every Korean text of the pages goes through the catalog, and the template holds it', () => {
  const strays = [];
  for (const file of pageScripts()) {
    const source = readFileSync(file, 'utf8');
    let previous = null;
    for (const m of source.matchAll(LITERAL)) {
      const text = m[0];
      if (text.startsWith('/')) continue;
      const at = `${path.relative(root, file)}: ${text}`;
      const before = source.slice(0, m.index);
      const marked = /\b(?:t|nt|N_)\(\s*$/.test(before) || (previous?.plural && /^\s*,\s*$/.test(source.slice(previous.end, m.index)));
      previous = { end: m.index + text.length, plural: /\bnt\(\s*$/.test(before) };
      if (!HANGUL.test(text)) continue;
      // A text the code looks for in what it is given, and never shows, says so above it.
      if (/\/\/ i18n: [^\n]*never shown\n[^\n]*$/.test(before)) continue;
      if (text.startsWith('`')) strays.push(`${at} (a template literal: a translator needs the whole sentence)`);
      else if (!marked) strays.push(`${at} (not marked with t, nt or N_)`);
      else if (!templateIds.has(new Function(`return ${text}`)())) strays.push(`${at} (not in po/lumbrex.pot)`);
    }
  }
  assert.deepEqual(strays, []);
});

test('the English catalog translates every Korean text of the template', () => {
  const english = po.parse(readFileSync(path.join(root, 'po/en.po'))).translations[''];
  const korean = [...templateIds].filter((id) => HANGUL.test(id));
  const missing = korean.filter((id) => !english[id] || english[id].msgstr.some((s) => s === ''));
  assert.deepEqual(missing, []);
});

test('the pages in English keep no Korean text in their markup', () => {
  setCatalog(pageCatalog('en'));
  try {
    for (const page of ['index.html', 'settings.html', 'update.html']) {
      const { document } = new JSDOM(readFileSync(path.join(root, 'ui', page), 'utf8')).window;
      translateDocument(document);
      assert.equal(document.documentElement.lang, 'en', page);
      const left = [document.title, document.body.textContent, ...[...document.querySelectorAll('[title],[placeholder]')].map((e) => e.title + (e.placeholder ?? ''))].filter((s) => HANGUL.test(s));
      assert.deepEqual(left, [], page);
    }
  } finally {
    setCatalog(null);
  }
});

test('texts fill their numbered placeholders, take the plural form of the count and follow the catalog', () => {
  const catalog = pageCatalog('en');
  const cases = [
    [null, () => t('도킹 오류: {0}', 'boom'), '도킹 오류: boom'],
    [catalog, () => t('도킹 오류: {0}', 'boom'), 'Could not dock: boom'],
    [catalog, () => t("'{0}' 등록 (매칭: {1})", 'Editor', 'gedit'), "Register 'Editor' (match: gedit)"],
    [catalog, () => t('a text no catalog has {0}', 1), 'a text no catalog has 1'],
    [catalog, () => t('{0} and {1}', 'only one'), 'only one and {1}'],
    [null, () => nt('창 {0}개 중 {1}개가 탭으로 표시됩니다.', '창 {0}개 중 {1}개가 탭으로 표시됩니다.', 3, 3, 2), '창 3개 중 2개가 탭으로 표시됩니다.'],
    [catalog, () => nt('창 {0}개 중 {1}개가 탭으로 표시됩니다.', '창 {0}개 중 {1}개가 탭으로 표시됩니다.', 1, 1, 1), '1 of 1 window is shown as a tab.'],
    [catalog, () => nt('창 {0}개 중 {1}개가 탭으로 표시됩니다.', '창 {0}개 중 {1}개가 탭으로 표시됩니다.', 3, 3, 2), '2 of 3 windows are shown as tabs.'],
    [null, () => nt('one thing', '{0} things', 2, 2), '2 things'],
    // The tab menu's items are named where the menu is made.
    [catalog, () => jumpItemsFor('chromium').map((i) => i.label).join('|'), 'New Window|New Incognito Window'],
    [null, () => jumpItemsFor('gedit').map((i) => i.label).join('|'), '새 창 열기'],
  ];
  try {
    for (const [c, run, want] of cases) {
      setCatalog(c);
      assert.equal(run(), want);
    }
  } finally {
    setCatalog(null);
  }
});
