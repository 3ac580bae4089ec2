import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { pickerEntries, processHint } from '../../ui/lib/picker.js';
import { addRecord, newRecordId, recordIndex, removeRecord, setRecordField, toggleRecord } from '../../ui/lib/registered_edit.js';
import { siteLabel, siteUrl } from '../../ui/lib/site_links.js';
import { diagnosisRows } from '../../ui/lib/window_diagnosis.js';

const w = (process, path = '') => ({ hwnd: 1, title: 't', pid: 2, process, path });

describe('picker entries', () => {
  test('one per program, own and nameless windows left out, the first window of a name kept', () => {
    const got = pickerEntries(
      [w('Code.exe', '/a/code'), w(''), w('lumbrex.exe'), w('APP.EXE'), w('code.exe', '/b/code'), w('gimp')],
      [],
    );
    assert.deepEqual(got, [
      { name: 'Code', process: 'Code.exe', path: '/a/code', registered: false },
      { name: 'gimp', process: 'gimp', path: '', registered: false },
    ]);
  });

  test('sorted by the collation order, not by code units', () => {
    const names = pickerEntries([w('zeta'), w('Beta'), w('Äpfel'), w('alpha')], []).map((e) => e.name);
    assert.deepEqual(names, ['alpha', 'Äpfel', 'Beta', 'zeta']);
  });

  test('registered by any record whose match it contains, switched on or off', () => {
    const list = [
      { id: 'a', match: 'FIRE', enabled: false },
      { id: 'b', match: '' },
      null,
      { id: 'c', match: 'term' },
    ];
    const got = Object.fromEntries(pickerEntries([w('firefox'), w('xterm'), w('gedit')], list).map((e) => [e.name, e.registered]));
    assert.deepEqual(got, { firefox: true, xterm: true, gedit: false });
  });

  test('the process hint lists distinct names in code-unit order, nothing when there are none', () => {
    assert.equal(processHint([w('b'), w('B'), w(''), w('a'), w('b')]), '현재 실행 중 감지 가능한 프로세스: B, a, b');
    assert.equal(processHint([w('')]), '');
    assert.equal(processHint(null), '');
  });
});

describe('list changes', () => {
  const list = [{ id: 'x', name: 'X', match: 'x' }, { name: 'NoId1', match: 'n1' }, { name: 'NoId2', match: 'n2' }, { id: 'x', name: 'Dup' }];

  test('a card finds its record by place and id, else by id', () => {
    const cases = [
      ['place holds the id', 'x', 0, 0],
      ['records without ids stay apart', undefined, 2, 2],
      ['moved record found by id', 'x', 1, 0],
      ['a duplicate id at its own place', 'x', 3, 3],
      ['gone', 'y', 0, -1],
      ['no id, place changed', undefined, 0, -1],
    ];
    for (const [name, id, at, want] of cases) assert.equal(recordIndex(list, id, at), want, name);
  });

  test('a switch without the field turns off, and on again; other records stay as they were', () => {
    const off = toggleRecord(list, undefined, 1);
    assert.equal(off[1].enabled, false);
    assert.equal(toggleRecord(off, undefined, 1)[1].enabled, true);
    assert.equal(list[1].enabled, undefined, 'the list given is not changed');
    assert.equal(off[2], list[2]);
    assert.equal(toggleRecord(list, 'gone', 0), null);
  });

  test('field, removal and addition', () => {
    assert.equal(setRecordField(list, 'x', 0, 'align', 'right')[0].align, 'right');
    assert.deepEqual(removeRecord(list, undefined, 2).map((r) => r.name), ['X', 'NoId1', 'Dup']);
    assert.deepEqual(addRecord([], '  Code ', ' Code.exe ', 'u1234567'), [{ id: 'u1234567', name: 'Code', match: 'Code.exe', enabled: true }]);
    for (const [name, match] of [['', 'm'], ['n', ''], ['  ', 'm'], ['n', '\t'], [undefined, 'm']]) {
      assert.equal(addRecord(list, name, match), null, `${JSON.stringify(name)} / ${JSON.stringify(match)}`);
    }
    const ids = new Set(Array.from({ length: 50 }, newRecordId));
    for (const id of ids) assert.match(id, /^u[0-9a-z]{7}$/);
    assert.equal(ids.size, 50);
  });
});

test('window diagnosis rows say why a window is or is not a tab', () => {
  const list = [{ id: 'a', name: 'Editor', match: 'edit' }, { id: 'b', name: 'Off', match: 'offprog', enabled: false }];
  const d = (process, reason = null) => ({ hwnd: 7, title: 'T', process, pid: 1, reason });
  const cases = [
    ['matched', d('gedit'), 'registered', { isTab: true, canRegister: false, reason: '등록된 프로그램과 일치: Editor' }],
    ['no record', d('xterm'), 'registered', { isTab: false, canRegister: true, reason: '일치하는 등록 프로그램이 없음' }],
    ['record switched off', d('offprog'), 'registered', { isTab: false, canRegister: false, reason: '일치하는 등록 프로그램의 감지 스위치가 꺼져 있음' }],
    ['excluded by the list', d('xterm', 'minimised'), 'registered', { isTab: false, canRegister: false, reason: '최소화되었거나 숨겨진 창' }],
    ['a reason this page does not know', d('xterm', 'new_rule'), 'registered', { isTab: false, canRegister: false, reason: 'new_rule' }],
    ['all mode', d('xterm'), 'all', { isTab: true, canRegister: false, reason: '전체 모드: 모든 창이 탭으로 표시됨' }],
    ['no process to register', d(''), 'registered', { isTab: false, canRegister: false, reason: '일치하는 등록 프로그램이 없음' }],
    ['native Wayland windows', d('', 'wayland_hidden'), 'registered', { isTab: false, canRegister: false, reason: 'Wayland 창은 이 데스크톱에서 제어할 수 없습니다 (XWayland로 실행된 프로그램만 탭이 됨)' }],
    ['native Wayland windows until GNOME Shell loads our extension', d('', 'extension_awaits_login'), 'registered', { isTab: false, canRegister: false, reason: 'GNOME Shell 확장이 다음 로그인부터 실행됩니다 — 그때까지 Wayland 창은 탭이 되지 않음 (XWayland로 실행된 프로그램만 탭이 됨)' }],
  ];
  for (const [name, win, mode, want] of cases) {
    const [row] = diagnosisRows([win], list, mode);
    assert.deepEqual({ isTab: row.isTab, canRegister: row.canRegister, reason: row.reason }, want, name);
  }
  assert.deepEqual(diagnosisRows([null, 3], list), []);
});

test('site addresses come only from an http(s) base', () => {
  const cases = [
    ['https://quendorlabs.com', '/terms', 'https://quendorlabs.com/terms'],
    ['https://quendorlabs.com/app/', '/privacy', 'https://quendorlabs.com/privacy'],
    ['http://127.0.0.1:8080', undefined, 'http://127.0.0.1:8080/'],
    [' https://x.org ', undefined, 'https://x.org/'],
    ['', '/terms', null],
    ['file:///etc', '/passwd', null],
    ['javascript:alert(1)', undefined, null],
    ['not a url', '/terms', null],
  ];
  for (const [base, path, want] of cases) assert.equal(siteUrl(base, path), want, `${base} ${path}`);
  assert.equal(siteLabel('https://www.quendorlabs.com/x'), 'quendorlabs.com');
  assert.equal(siteLabel(''), '');
});
