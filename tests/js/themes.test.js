import assert from 'node:assert/strict';
import { test } from 'node:test';

import { THEMES, barStyleVars, barThemeFor, hashIdx, themeById } from '../../ui/themes.js';

test('random themes come from the label hash', () => {
  assert.equal(hashIdx('main'), 10);
  assert.equal(hashIdx('bar-abc123'), 11);
  assert.equal(barThemeFor({ themeMode: 'random', themeId: 'rose', label: 'main' }).id, 'sky');
  assert.equal(barThemeFor({ themeMode: 'random', label: 'bar-abc123' }).id, 'sand');
});

test('single mode uses the stored theme; an unknown or missing id gives slate', () => {
  assert.equal(barThemeFor({ themeMode: 'single', themeId: 'forest', label: 'main' }).id, 'forest');
  assert.equal(barThemeFor({ themeMode: null, themeId: null, label: 'main' }).id, 'slate');
  assert.equal(themeById('no-such-theme').id, 'slate');
  assert.equal(themeById(undefined), THEMES[0]);
});

test('the table has 18 themes with distinct ids, nine dark then nine light', () => {
  assert.equal(THEMES.length, 18);
  assert.equal(new Set(THEMES.map((t) => t.id)).size, 18);
  assert.deepEqual([THEMES[8].id, THEMES[9].id], ['mocha', 'paper']);
});

test('the bar variables carry the theme and the weight, 500 by default', () => {
  const vars = barStyleVars(themeById('teal'), null);
  assert.equal(vars['--bar'], '#1d2b2c');
  assert.equal(vars['--bar-hi'], '#283f40');
  assert.equal(vars['--tab-weight'], '500');
  assert.equal(barStyleVars(themeById('teal'), '700')['--tab-weight'], '700');
});
