import assert from 'node:assert/strict';
import { test } from 'node:test';

import { isOwnWindow, labelAll, labelFor } from '../../ui/lib/labels.js';

const FSI = '\u2068';
const PDI = '\u2069';
const iso = (part) => `${FSI}${part}${PDI}`;

test('registered-mode label: name and the second-to-last title part', () => {
  const vs = { name: 'VS Code' };
  const cases = [
    ['notes.txt - myproj - Visual Studio Code', `VS Code · ${iso('myproj')}`],
    ['Untitled', `VS Code · ${iso('Untitled')}`],
    ['', 'VS Code · VS Code'],
    [undefined, 'VS Code · VS Code'],
    ['  a  -   - b ', `VS Code · ${iso('a')}`],
    ['x-y - z', `VS Code · ${iso('x-y')}`],
  ];
  for (const [title, want] of cases) assert.equal(labelFor(vs, title), want, JSON.stringify(title));
});

test('all-mode label: process without one ".exe" and the first title part', () => {
  const cases = [
    ['Google Chrome', 'Inbox - Mail - Google Chrome', `Google Chrome · ${iso('Inbox')}`],
    ['notepad.EXE', 'a.txt - Notepad', `notepad · ${iso('a.txt')}`],
    ['x.exe.exe', 'T', `x.exe · ${iso('T')}`],
    ['xterm', '   ', `xterm · ${iso('   ')}`],
    ['xterm', undefined, 'xterm · '],
    [undefined, 'T', ` · ${iso('T')}`],
  ];
  for (const [proc, title, want] of cases) assert.equal(labelAll(proc, title), want, `${proc}|${title}`);
});

const BIDI_CONTROLS = /[\u202A-\u202E\u2066-\u2069]/g;

// The index of the PDI that closes the isolate opened at `at`: the first PDI at which every
// isolate initiator opened since `at` is closed again, -1 when none.
function closingPdi(text, at) {
  let depth = 0;
  for (let i = at; i < text.length; i++) {
    if (/[\u2066-\u2068]/.test(text[i])) depth++;
    else if (text[i] === PDI && --depth === 0) return i;
  }
  return -1;
}

// Every embedding and override ends at the PDI of the isolate around it; so when the isolate
// opened after the separator closes at the label's last character, nothing of the title
// reaches the name, the separator, or text placed after the label.
test('a title\'s bidi controls stay inside the isolate that ends the label', () => {
  const titles = [
    '\u202Eexe.txt', // RIGHT-TO-LEFT OVERRIDE, never closed
    'a\u202Bb\u202Dc', // RIGHT-TO-LEFT EMBEDDING, LEFT-TO-RIGHT OVERRIDE
    '\u05E9\u05DC\u05D5\u05DD 12', // Hebrew first
    '\u2067\u05D0\u202E\u05D1', // RIGHT-TO-LEFT ISOLATE never closed: it would take our PDI
    'x\u2069\u202Eevil', // a stray PDI: it would end our isolate before the override
    '\u2069\u2069\u2066a\u2069\u2067', // both at once, and a balanced pair kept
  ];
  for (const title of titles) {
    for (const [label, head] of [
      [labelFor({ name: 'VS Code' }, `${title} - Code`), 'VS Code · '],
      [labelAll('code', title), 'code · '],
    ]) {
      const at = head.length;
      assert.equal(label.slice(0, at + 1), `${head}${FSI}`, JSON.stringify(label));
      assert.equal(closingPdi(label, at), label.length - 1, JSON.stringify(label));
      assert.equal(label.replace(BIDI_CONTROLS, ''), head + title.replace(BIDI_CONTROLS, ''));
    }
  }
});

test('own windows are told by the whole process name, in any case', () => {
  for (const p of ['LUMBREX.EXE', 'App.exe', 'lumbrex.exe']) assert.equal(isOwnWindow({ process: p }), true, p);
  for (const p of ['lumbrex', 'myapp.exe', 'app.exe.bak', '', undefined]) {
    assert.equal(isOwnWindow({ process: p }), false, String(p));
  }
});
