import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { defaultRegistered } from '../../ui/lib/registered.js';
import { barPage, settle, tabLabel, win } from './support/page.js';

const REG = JSON.stringify([{ id: 'u1', name: 'Editor', match: 'gedit' }]);
const REG_TERM = JSON.stringify([{ id: 'u2', name: 'Term', match: 'xterm' }]);

describe('poll and render', () => {
  test('tab elements are created once and changed in place', async () => {
    const p = barPage({ storage: { 'tc.registered': REG }, windows: [win(1, 'gedit', 'a.txt - gedit'), win(2, 'gedit', 'b')] });
    await p.page.poll();
    const [a, b] = p.strip();
    assert.deepEqual(p.labels(), [tabLabel('Editor', 'a.txt'), tabLabel('Editor', 'b')]);
    assert.equal(a.dataset.hwnd, '1');

    p.listed.windows = [win(2, 'gedit', 'b'), win(1, 'gedit', 'renamed - gedit')];
    await p.page.poll();
    assert.deepEqual(p.strip(), [a, b]);
    assert.equal(a.querySelector('.lbl').textContent, tabLabel('Editor', 'renamed'));
    assert.equal(a.title, tabLabel('Editor', 'renamed'));

    p.listed.windows = [win(2, 'gedit', 'b'), win(3, 'gedit', 'c')];
    await p.page.poll();
    assert.equal(a.isConnected, false);
    assert.equal(p.strip()[0], b);
    assert.deepEqual(p.labels(), [tabLabel('Editor', 'b'), tabLabel('Editor', 'c')]);
  });

  test('a change from another page shows from the list the page has, without asking for it', async () => {
    const p = barPage({ storage: { 'tc.registered': REG }, windows: [win(1, 'xterm', 't')] });
    await p.page.poll();
    assert.deepEqual(p.labels(), []);
    p.window.localStorage.setItem('tc.mode', 'all'); // as the settings window does
    p.page.refresh();
    assert.deepEqual(p.labels(), [tabLabel('xterm', 't')]);
    assert.equal(p.bridge.called('list_windows').length, 1);
  });

  test('a change from another page while a poll is in flight shows when that poll ends', async () => {
    const rect = { x: 0, y: 36, w: 800, h: 600 };
    let answerRect;
    const p = barPage({
      storage: { 'tc.registered': REG },
      windows: [win(1, 'gedit', 'a - gedit'), win(2, 'xterm', 't')],
      commands: {
        attach_below: () => rect,
        // The poll's detach check: it waits here, after the poll has drawn the tabs.
        get_window_rect: () => new Promise((r) => (answerRect = () => r(rect))),
      },
    });
    await p.page.poll();
    await p.page.onTabClick(1);
    const polled = p.page.poll();
    await settle();
    p.window.localStorage.setItem('tc.mode', 'all');
    p.page.refresh();
    answerRect();
    await polled;
    assert.deepEqual(p.labels(), [tabLabel('gedit', 'a'), tabLabel('xterm', 't')]);
    assert.equal(p.bridge.called('list_windows').length, 2);
  });

  test('an unchanged poll writes nothing into the document', async () => {
    const p = barPage({ storage: { 'tc.mode': 'all' }, windows: [win(1, 'xterm', 't'), win(2, 'gedit', 'u')] });
    await p.page.poll();
    const changes = [];
    new p.window.MutationObserver((m) => changes.push(...m)).observe(p.document.body, {
      subtree: true, childList: true, attributes: true, characterData: true,
    });
    await p.page.poll();
    await settle();
    assert.deepEqual(changes, []);
  });

  test('labels with markup show literally', async () => {
    const title = '<img src=x onerror="alert(1)"><b>bold</b>';
    const p = barPage({ storage: { 'tc.mode': 'all' }, windows: [win(1, 'xterm', title)] });
    await p.page.poll();
    const tab = p.strip()[0];
    assert.equal(tab.querySelector('.lbl').textContent, tabLabel('xterm', title));
    assert.equal(tab.querySelector('img, b'), null);
    assert.equal(tab.title, tabLabel('xterm', title));
  });

  test('a title cannot turn its tab\'s label around, and keeps its text as it came', async () => {
    const title = '\u202Eevil.exe\u2069\u2067';
    const p = barPage({
      storage: { 'tc.mode': 'all' },
      windows: [win(1, 'xterm', title)],
      commands: { attach_below: () => ({ x: 0, y: 36, w: 800, h: 600 }) },
    });
    const style = p.document.createElement('style');
    style.textContent = readFileSync(new URL('../../ui/styles.css', import.meta.url), 'utf8');
    p.document.head.append(style);
    await p.page.poll();
    const tab = p.strip()[0];
    const lbl = tab.querySelector('.lbl');
    // The isolation is the markup's: the title's part is an element of its own, isolated by
    // HTML's own rule for <bdi>, inside a label that is an isolate too.
    const part = lbl.querySelector('bdi');
    assert.equal(part.textContent, title);
    assert.equal(lbl.lastChild, part);
    assert.equal(p.window.getComputedStyle(lbl).unicodeBidi, 'isolate');
    for (const text of [lbl.textContent, tab.title]) assert.equal(text, `xterm · ${title}`);

    await p.page.onTabClick(1);
    assert.ok(p.bridge.logs().includes(`INFO [main] tab click hwnd=1 label='xterm · ${title}' size=fill`));

    p.listed.windows = [win(1, 'xterm', 'plain - x')];
    await p.page.poll();
    assert.equal(lbl.textContent, 'xterm · plain');
    assert.equal(lbl.querySelectorAll('bdi').length, 1);
  });

  test('a render between press and click loses no click', async () => {
    const p = barPage({
      storage: { 'tc.mode': 'all' },
      windows: [win(7, 'xterm', 'one')],
      commands: { attach_below: () => ({ x: 0, y: 36, w: 800, h: 600 }) },
    });
    await p.page.poll();
    const { MouseEvent } = p.window;
    const lbl = p.strip()[0].querySelector('.lbl');
    lbl.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true, button: 0 }));
    p.listed.windows = [win(9, 'gedit', 'new'), win(7, 'xterm', 'two')];
    await p.page.poll();
    assert.equal(p.page.state.pendingDown.renders, 1);
    const target = p.strip()[0].querySelector('.lbl');
    target.dispatchEvent(new MouseEvent('pointerup', { bubbles: true, button: 0 }));
    target.dispatchEvent(new MouseEvent('click', { bubbles: true, button: 0 }));
    await settle();
    assert.equal(target, lbl);
    assert.deepEqual(p.bridge.called('attach_below').map((c) => c.args), [{ target: 7, sizeMode: 'fill', align: 'left' }]);
    assert.equal(p.page.state.pendingDown, null);
    assert.equal(p.strip()[0].className, 'tab active');
    assert.ok(!p.bridge.logs().some((l) => l.includes('LOST')));
  });

  test('a press released on its tab without a click is logged as lost', async () => {
    const p = barPage({ storage: { 'tc.mode': 'all' }, windows: [win(7, 'xterm', 'one'), win(8, 'gedit', 'x')] });
    await p.page.start();
    p.page.stop();
    const { MouseEvent } = p.window;
    const [t7, t8] = p.strip();
    t7.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true, button: 0 }));
    t8.dispatchEvent(new MouseEvent('pointerup', { bubbles: true, button: 0 })); // over another tab: a drag
    await new Promise((r) => setTimeout(r, 5));
    assert.equal(p.page.state.pendingDown, null);
    t7.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true, button: 0 }));
    t7.dispatchEvent(new MouseEvent('pointerup', { bubbles: true, button: 0 }));
    await new Promise((r) => setTimeout(r, 5));
    assert.match(p.bridge.logs().find((l) => l.includes('LOST')), /^WARN \[main\] tab click LOST hwnd=7 rendersDuring=0 age=\d+ms$/);
  });

  test('empty strip hints, and the list error keeps the strip', async () => {
    const p = barPage({ windows: [] });
    await p.page.poll();
    assert.equal(p.hint(), '등록된 프로그램의 실행 창이 없습니다. (≡ 버튼으로 전체 모드 전환 가능)');
    await p.page.toggleMode();
    assert.equal(p.hint(), '표시할 창이 없습니다.');
    const mode = p.document.getElementById('mode');
    assert.deepEqual([mode.textContent, mode.className, mode.title], ['≡', 'tbtn all', '감지 모드: 전체 창 (클릭 → 등록만)']);

    p.listed.windows = [win(1, 'xterm')];
    await p.page.poll();
    assert.equal(p.hint(), '');
    p.bridge.commands.list_windows = () => {
      throw new Error('X connection lost');
    };
    await p.page.poll();
    assert.equal(p.hint(), '창 조회 오류: X connection lost');
    assert.equal(p.strip().length, 1);
    // The same list again: the tabs stand as they were, and the error text goes.
    const [tab] = p.strip();
    p.bridge.commands.list_windows = () => [win(1, 'xterm')];
    await p.page.poll();
    assert.equal(p.hint(), '');
    assert.deepEqual(p.strip(), [tab]);
  });

  test('the hint line below the bar hears each change once, and is asked again after a failure', async () => {
    const sent = (page) => page.bridge.calls.filter((c) => c.cmd === 'show_hint').map((c) => c.args.text);
    const p = barPage({ windows: [] });
    await p.page.poll();
    await p.page.poll();
    const none = '등록된 프로그램의 실행 창이 없습니다. (≡ 버튼으로 전체 모드 전환 가능)';
    assert.deepEqual(sent(p), [none]);

    p.bridge.commands.show_hint = () => {
      throw new Error('no native window for `main`');
    };
    p.listed.windows = [win(1, 'xterm')];
    await p.page.toggleMode();
    await settle();
    p.bridge.commands.show_hint = () => null;
    await p.page.poll();
    assert.deepEqual(sent(p), [none, '', '']);
    await p.page.poll();
    assert.equal(sent(p).length, 3);

    // A page just loaded into a window clears what the line showed before, even with no text.
    const reloaded = barPage({ storage: { 'tc.mode': 'all' }, windows: [win(1, 'xterm')] });
    await reloaded.page.poll();
    assert.deepEqual(sent(reloaded), ['']);
  });

  test('on a desktop that keeps its windows from us, the empty strip says so instead', async () => {
    const p = barPage({ windows: [] });
    p.page.state.desktopNote = 'Wayland 창은 이 데스크톱에서 제어할 수 없습니다';
    await p.page.poll();
    assert.equal(p.hint(), 'Wayland 창은 이 데스크톱에서 제어할 수 없습니다');
    await p.page.toggleMode();
    assert.equal(p.hint(), 'Wayland 창은 이 데스크톱에서 제어할 수 없습니다', 'in either mode');
    p.listed.windows = [win(1, 'xterm')];
    await p.page.poll();
    assert.equal(p.hint(), '', 'a tab needs no word about the desktop');
  });
});

test('one icon fetch per program (path and app id), shown as an image once it arrives', async () => {
  const p = barPage({
    storage: { 'tc.mode': 'all' },
    windows: [
      win(1, 'xterm', 'a', '/usr/bin/xterm', 'XTerm'),
      win(2, 'xterm', 'b', '/usr/bin/xterm', 'XTerm'),
      win(3, 'odd', 'c', ''),
      win(4, 'python3', 'd', '/usr/bin/python3.11', 'org.example.Tool'),
      win(5, 'python3', 'e', '/usr/bin/python3.11', 'org.example.Other'),
      win(6, 'app', 'f', '', 'org.example.App'), // no /proc path: the app id alone
    ],
    commands: { get_icon: ({ path, appId }) => `data:image/png;base64,${path.length}${appId}` },
  });
  await p.page.poll();
  await settle();
  await p.page.poll();
  assert.deepEqual(
    p.bridge.called('get_icon').map((c) => c.args),
    [
      { path: '/usr/bin/xterm', appId: 'XTerm' },
      { path: '/usr/bin/python3.11', appId: 'org.example.Tool' },
      { path: '/usr/bin/python3.11', appId: 'org.example.Other' },
      { path: '', appId: 'org.example.App' },
    ],
  );
  const [a, , c, d, e] = p.strip();
  assert.equal(a.querySelector('.ico').tagName, 'IMG');
  assert.equal(a.querySelector('.ico').getAttribute('src'), 'data:image/png;base64,14XTerm');
  assert.equal(c.querySelector('.ico').tagName, 'SPAN');
  assert.notEqual(d.querySelector('.ico').getAttribute('src'), e.querySelector('.ico').getAttribute('src'));
});

test('a failed icon fetch is asked again at the next render; an empty answer is final', async () => {
  let fail = true;
  const p = barPage({
    storage: { 'tc.mode': 'all' },
    windows: [win(1, 'a', 't', '/bin/a')],
    commands: {
      get_icon: () => {
        if (fail) throw new Error('busy');
        return '';
      },
    },
  });
  await p.page.poll();
  await settle();
  fail = false;
  await p.page.poll();
  await settle();
  await p.page.poll();
  await p.page.poll();
  assert.equal(p.bridge.called('get_icon').length, 2);
  assert.equal(p.strip()[0].querySelector('.ico').tagName, 'SPAN');
});

describe('registered list', () => {
  test("first start: the platform's defaults become the durable list", async () => {
    for (const [platform, firstMatch] of [['linux', 'code'], ['windows', 'Code.exe']]) {
      const p = barPage({ platform, commands: { get_registered: () => '' } });
      await p.page.hydrateRegistered();
      const [write] = p.bridge.called('set_registered');
      assert.deepEqual(JSON.parse(write.args.data), defaultRegistered(platform));
      assert.equal(JSON.parse(write.args.data)[0].match, firstMatch);
      assert.equal(p.window.localStorage.getItem('tc.registered'), write.args.data);
    }
  });

  test('the file wins over the cache; an unreadable cache falls back to the defaults', async () => {
    const p = barPage({ storage: { 'tc.registered': '{broken' }, commands: { get_registered: () => REG } });
    await p.page.hydrateRegistered();
    assert.equal(p.window.localStorage.getItem('tc.registered'), REG);
    assert.equal(p.bridge.called('set_registered').length, 0);

    const q = barPage({ storage: { 'tc.registered': '{broken' } });
    await q.page.hydrateRegistered();
    assert.deepEqual(JSON.parse(q.bridge.called('set_registered')[0].args.data), defaultRegistered('linux'));
    assert.deepEqual(q.page.loadRegistered(), defaultRegistered('linux'));
  });

  test('"registered-changed" re-reads the file and polls at once', async () => {
    const p = barPage({ storage: { 'tc.registered': '[]' }, windows: [win(1, 'gedit', 'x')] });
    await p.page.poll();
    assert.deepEqual(p.labels(), []);
    p.bridge.commands.get_registered = () => REG;
    await p.page.refreshRegistered();
    assert.deepEqual(p.labels(), [tabLabel('Editor', 'x')]);
  });
});

describe('a registered.json the page cannot use is left as it is', () => {
  const cannotRead = () => {
    throw new Error('Permission denied');
  };
  const onCache = (reason) => `registered.json을 읽을 수 없어 저장된 목록으로 실행 중입니다: ${reason}`;
  const warnings = (p) => p.bridge.logs().filter((l) => l.startsWith('WARN'));

  const cases = [
    ['unreadable', cannotRead, 'Permission denied'],
    ['not JSON', () => '[{"id":"u1","name', 'JSON 형식 오류'],
    ['JSON but not a list', () => '{"id":"u1"}', 'JSON 배열이 아님'],
  ];
  for (const [name, getRegistered, reason] of cases) {
    test(`${name}: the page runs on its cache, logs once and keeps the hint through polls`, async () => {
      const p = barPage({
        storage: { 'tc.registered': REG },
        windows: [win(1, 'gedit', 'x')],
        commands: { get_registered: getRegistered },
      });
      await p.page.hydrateRegistered();
      await p.page.poll();
      await p.page.refreshRegistered();
      await p.page.poll();
      assert.deepEqual(p.labels(), [tabLabel('Editor', 'x')]);
      assert.equal(p.hint(), onCache(reason));
      assert.equal(p.bridge.called('set_registered').length, 0);
      assert.equal(p.window.localStorage.getItem('tc.registered'), REG);
      assert.deepEqual(warnings(p), [`WARN [main] registered.json not used, running on the cached list: ${reason}`]);
    });
  }

  test('without a usable cache the defaults run from memory and are stored nowhere', async () => {
    for (const storage of [{}, { 'tc.registered': '{broken' }]) {
      const p = barPage({ storage, windows: [win(1, 'chrome.exe', 'Inbox')], commands: { get_registered: () => '[' } });
      await p.page.hydrateRegistered();
      await p.page.poll();
      assert.deepEqual(p.labels(), [tabLabel('Chrome', 'Inbox')]);
      assert.equal(p.hint(), 'registered.json을 읽을 수 없어 기본 목록으로 실행 중입니다: JSON 형식 오류');
      assert.equal(p.window.localStorage.getItem('tc.registered'), storage['tc.registered'] ?? null);
      assert.equal(p.bridge.called('set_registered').length, 0);
      assert.deepEqual(warnings(p), ['WARN [main] registered.json not used, running on the default list: JSON 형식 오류']);
    }
  });

  test('the hint outlasts other hints until a usable list comes; each new problem is logged', async () => {
    const p = barPage({ storage: { 'tc.registered': REG }, commands: { get_registered: cannotRead } });
    await p.page.hydrateRegistered();
    await p.page.poll();
    assert.equal(p.hint(), onCache('Permission denied')); // over the empty-strip hint
    p.bridge.commands.list_windows = () => {
      throw new Error('X connection lost');
    };
    await p.page.poll();
    assert.equal(p.hint(), '창 조회 오류: X connection lost');
    p.bridge.commands.list_windows = () => [];
    await p.page.poll();
    assert.equal(p.hint(), onCache('Permission denied'));

    p.bridge.commands.get_registered = () => 'null';
    await p.page.refreshRegistered();
    assert.equal(p.hint(), onCache('JSON 배열이 아님'));
    p.bridge.commands.get_registered = () => REG_TERM;
    await p.page.refreshRegistered();
    assert.equal(p.hint(), '등록된 프로그램의 실행 창이 없습니다. (≡ 버튼으로 전체 모드 전환 가능)');
    assert.equal(p.window.localStorage.getItem('tc.registered'), REG_TERM);
    p.bridge.commands.get_registered = cannotRead;
    await p.page.refreshRegistered();
    assert.deepEqual(
      warnings(p).map((l) => l.replace(/^.*: /, '')),
      ['Permission denied', 'JSON 배열이 아님', 'Permission denied'],
    );
    assert.equal(p.bridge.called('set_registered').length, 0);
  });

  test('a long error text is cut to one short hint line; the log keeps it whole', async () => {
    const error = `Input/output error\n${'detail '.repeat(60)}`;
    const p = barPage({
      storage: { 'tc.registered': REG },
      commands: {
        get_registered: () => {
          throw new Error(error);
        },
      },
    });
    await p.page.hydrateRegistered();
    await p.page.poll();
    assert.match(p.hint(), /^registered\.json을 읽을 수 없어 저장된 목록으로 실행 중입니다: Input\/output error detail [^\n]*…$/);
    assert.ok(p.hint().length < 140, p.hint());
    assert.ok(warnings(p)[0].endsWith(error));
  });
});

describe('a large list', () => {
  test('is parsed once per distinct text, and the same text is not stored again', async () => {
    const p = barPage({
      storage: { 'tc.registered': REG },
      windows: [win(1, 'gedit', 'x'), win(2, 'xterm', 'sh')],
      commands: { get_registered: () => REG },
    });
    const stored = [];
    const { setItem } = p.window.Storage.prototype;
    p.window.Storage.prototype.setItem = function (key, value) {
      stored.push(key);
      return setItem.call(this, key, value);
    };
    const parse = JSON.parse;
    const parses = { [REG]: 0, [REG_TERM]: 0 };
    JSON.parse = (text, reviver) => {
      if (text in parses) parses[text]++;
      return parse(text, reviver);
    };
    try {
      await p.page.hydrateRegistered();
      for (let i = 0; i < 3; i++) await p.page.poll();
      await p.page.refreshRegistered();
      assert.deepEqual(p.labels(), [tabLabel('Editor', 'x')]);
      assert.deepEqual(stored.filter((k) => k === 'tc.registered'), []);

      p.window.localStorage.setItem('tc.registered', REG_TERM); // another page changed the cache
      await p.page.poll();
      await p.page.poll();
      assert.deepEqual(p.labels(), [tabLabel('Term', 'sh')]);
    } finally {
      JSON.parse = parse;
    }
    assert.deepEqual(parses, { [REG]: 1, [REG_TERM]: 1 });
  });

  test('a list over the page-storage quota still replaces an older cache', async () => {
    const big = JSON.stringify([{ id: 'u1', name: 'Editor', match: 'gedit', note: 'x'.repeat(5_100_000) }]);
    const p = barPage({
      storage: { 'tc.registered': REG_TERM },
      windows: [win(1, 'gedit', 'x'), win(2, 'xterm', 'sh')],
      commands: { get_registered: () => big },
    });
    await p.page.hydrateRegistered();
    await p.page.poll();
    assert.deepEqual(p.labels(), [tabLabel('Editor', 'x')]);
  });
});

test('every poll applies the stored theme and weight', async () => {
  const p = barPage({ label: 'bar-abc123', storage: { 'tc.theme': 'forest' } });
  const root = p.document.documentElement.style;
  await p.page.poll();
  assert.equal(root.getPropertyValue('--bar'), '#1f2b26');
  assert.equal(root.getPropertyValue('--tab-weight'), '500');
  p.window.localStorage.setItem('tc.themeMode', 'random');
  p.window.localStorage.setItem('tc.weight', '700');
  await p.page.poll();
  assert.equal(root.getPropertyValue('--bar'), '#f4efe6'); // sand
  assert.equal(root.getPropertyValue('--tab-weight'), '700');
});

describe('windows pushed by the native side', () => {
  test('"windows-changed" polls at once, and polls never overlap: one more runs after', async () => {
    const p = barPage({ label: 'bar-aaaaaa', storage: { 'tc.mode': 'all' }, windows: [win(1, 'xterm', 'a')] });
    await p.page.start();
    p.page.stop();
    await settle();
    assert.deepEqual(p.labels(), ['xterm · a']);

    let calls = 0;
    let release;
    p.bridge.commands.list_windows = () => {
      calls++;
      return calls === 1 ? new Promise((r) => (release = r)) : p.listed.windows;
    };
    p.listed.windows = [win(1, 'xterm', 'a'), win(2, 'gedit', 'b')];
    p.bridge.emit('windows-changed', null);
    await settle();
    for (let i = 0; i < 5; i++) p.bridge.emit('windows-changed', null);
    await settle();
    assert.equal(calls, 1, 'the pushes wait for the poll that runs');
    release(p.listed.windows);
    await settle();
    await settle();
    assert.equal(calls, 2, 'five pushes during a poll make one more poll');
    assert.deepEqual(p.labels(), ['xterm · a', 'gedit · b']);
  });
});
