import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { defaultRegistered, programOptions, readRegistered, registrationFor } from '../../ui/lib/registered.js';

const rec = (id, match, extra = {}) => ({ id, name: id.toUpperCase(), match, ...extra });

describe('registrationFor', () => {
  const cases = [
    ['first of two matching records wins', 'Code.exe', [rec('a', 'code'), rec('b', 'code.exe')], 'a'],
    ['disabled earlier record is skipped', 'Code.exe', [rec('a', 'code', { enabled: false }), rec('b', 'code.exe')], 'b'],
    ['missing enabled counts as enabled', 'code', [rec('a', 'code')], 'a'],
    ['enabled other than false keeps it in', 'code', [rec('a', 'code', { enabled: 0 })], 'a'],
    ['empty match never matches', 'anything', [rec('a', ''), rec('b', 'thing')], 'b'],
    ['"code" is found inside Xcode', 'Xcode', [rec('a', 'code')], 'a'],
    ['case-insensitive both ways', 'CHROME.EXE', [rec('a', 'Chrome.exe')], 'a'],
    ['non-text match is compared as text', 'app42', [rec('a', 42)], 'a'],
    ['no wildcard meaning', 'Code.exe', [rec('a', 'c*e')], null],
    ['missing process name matches nothing', undefined, [rec('a', 'code')], null],
    ['junk entries are passed over', 'code', [null, 'code', rec('a', 'code')], 'a'],
  ];
  for (const [name, proc, list, want] of cases) {
    test(name, () => assert.equal(registrationFor(proc, list)?.id ?? null, want));
  }
  test('a list that is not an array matches nothing', () => {
    assert.equal(registrationFor('code', { a: rec('a', 'code') }), null);
  });
});

test('missing or empty options take their defaults, present ones pass as they are', () => {
  assert.deepEqual(programOptions(null), { closeAction: 'close', sizeMode: 'fill', align: 'left' });
  assert.deepEqual(programOptions(rec('a', 'x', { closeAction: '', sizeMode: 'keep', align: 'center' })), {
    closeAction: 'close',
    sizeMode: 'keep',
    align: 'center',
  });
});

test('only a JSON array is a registered list', () => {
  assert.deepEqual(readRegistered('[{"id":"u1"}]').list, [{ id: 'u1' }]);
  assert.deepEqual(readRegistered('\ufeff[{"id":"u1"}]').list, [{ id: 'u1' }], 'a leading byte-order mark');
  for (const bad of [null, '', '{', '{"a":1}', '"text"', '3']) assert.equal(readRegistered(bad).list, null, String(bad));
});

test('the default list has eleven enabled records def0..def10 without options', () => {
  const list = defaultRegistered();
  assert.equal(list.length, 11);
  assert.deepEqual(list[0], { id: 'def0', name: 'VS Code', match: 'Code.exe', enabled: true });
  assert.deepEqual(list[10], { id: 'def10', name: 'Chrome', match: 'chrome.exe', enabled: true });
  list[0].name = 'changed';
  assert.equal(defaultRegistered()[0].name, 'VS Code');
});
