import assert from 'node:assert/strict';
import { test } from 'node:test';

import { isOwnWindow, labelAll, labelFor } from '../../ui/lib/labels.js';

test('registered-mode label: name and the second-to-last title part', () => {
  const vs = { name: 'VS Code' };
  const cases = [
    ['notes.txt - myproj - Visual Studio Code', 'VS Code · myproj'],
    ['Untitled', 'VS Code · Untitled'],
    ['', 'VS Code · VS Code'],
    [undefined, 'VS Code · VS Code'],
    ['  a  -   - b ', 'VS Code · a'],
    ['x-y - z', 'VS Code · x-y'],
  ];
  for (const [title, want] of cases) assert.equal(labelFor(vs, title), want, JSON.stringify(title));
});

test('all-mode label: process without one ".exe" and the first title part', () => {
  const cases = [
    ['Google Chrome', 'Inbox - Mail - Google Chrome', 'Google Chrome · Inbox'],
    ['notepad.EXE', 'a.txt - Notepad', 'notepad · a.txt'],
    ['x.exe.exe', 'T', 'x.exe · T'],
    ['xterm', '   ', 'xterm ·    '],
    ['xterm', undefined, 'xterm · '],
    [undefined, 'T', ' · T'],
  ];
  for (const [proc, title, want] of cases) assert.equal(labelAll(proc, title), want, `${proc}|${title}`);
});

test('own windows are told by the whole process name, in any case', () => {
  for (const p of ['LUMBREX.EXE', 'App.exe', 'lumbrex.exe']) assert.equal(isOwnWindow({ process: p }), true, p);
  for (const p of ['lumbrex', 'myapp.exe', 'app.exe.bak', '', undefined]) {
    assert.equal(isOwnWindow({ process: p }), false, String(p));
  }
});
