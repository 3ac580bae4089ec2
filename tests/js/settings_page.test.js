import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { settle } from './support/page.js';
import { settingsPage, winOf } from './support/settings_page.js';

const file = (...records) => JSON.stringify(records);
const setCalls = (p) => p.bridge.called('set_registered').length;

describe('registered list', () => {
  test('a picker click registers the program, saves before telling the bars, and dims its chip', async () => {
    const p = await settingsPage({
      file: '[]',
      windows: [winOf(1, 'Code.exe', '/opt/code/code'), winOf(2, 'gedit'), winOf(3, 'lumbrex.exe')],
      commands: { get_icon: ({ path }) => (path === '/opt/code/code' ? 'data:image/png;base64,AAAA' : '') },
    });
    assert.deepEqual(p.chips().map((c) => c.textContent), ['Code', 'gedit']);
    assert.equal(p.chip('Code').querySelector('img').src, 'data:image/png;base64,AAAA');
    assert.equal(p.chip('Code').title, "'Code' 등록 (매칭: Code.exe)");

    await p.click(p.chip('Code'));
    const [rec] = p.saved();
    assert.match(rec.id, /^u[0-9a-z]{7}$/);
    assert.deepEqual({ ...rec, id: 'u' }, { id: 'u', name: 'Code', match: 'Code.exe', enabled: true });
    assert.deepEqual(p.emitted.map((e) => e.event), ['registered-changed']);
    assert.equal(p.emitted[0].file, p.disk.file, 'the file was written before the event went out');
    assert.equal(p.window.localStorage.getItem('tc.registered'), p.disk.file);

    assert.equal(p.cards().length, 1);
    assert.equal(p.q('#cards .card-match').textContent, '매칭: Code.exe');
    assert.ok(p.chip('Code').classList.contains('registered'));
    assert.equal(p.chip('Code').title, 'Code — 이미 등록됨');
    await p.click(p.chip('Code'));
    assert.equal(p.saved().length, 1, 'a registered chip does nothing');
  });

  test('a disabled record still dims its chip, and names and matches stay plain text', async () => {
    const p = await settingsPage({
      file: file({ id: 'a', name: '<b>Web</b>', match: 'firefox', enabled: false }),
      windows: [winOf(1, 'firefox-bin'), winOf(2, 'xterm')],
    });
    assert.ok(p.chip('firefox-bin').classList.contains('registered'));
    assert.ok(!p.chip('xterm').classList.contains('registered'));
    const [card] = p.cards();
    assert.ok(card.classList.contains('off'));
    assert.equal(card.querySelector('.card-name').textContent, '<b>Web</b>');
    assert.equal(card.querySelector('b'), null);
  });

  test('manual entry: blank fields add nothing, the rest is trimmed and the fields cleared', async () => {
    const p = await settingsPage({ file: '[]' });
    const name = p.q('#manualName');
    const match = p.q('#manualMatch');
    assert.equal(match.placeholder, '예: code', "the example is the Linux program's name");
    for (const [n, m] of [['', 'code'], ['Code', ''], ['  ', 'code'], ['Code', '   ']]) {
      name.value = n;
      match.value = m;
      await p.click(p.q('#manualAdd'));
    }
    assert.equal(setCalls(p), 0);
    assert.equal(p.q('#cards .empty').textContent, '아직 등록된 프로그램이 없습니다. 아래에서 추가하세요.');

    name.value = '  Visual Studio Code ';
    match.value = ' Code.exe ';
    match.dispatchEvent(new p.window.KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    await settle();
    assert.deepEqual(p.saved().map(({ name: n, match: m, enabled }) => [n, m, enabled]), [['Visual Studio Code', 'Code.exe', true]]);
    assert.deepEqual([name.value, match.value], ['', '']);
  });

  test('the switch turns a record without the field off, then on; delete drops the record', async () => {
    const p = await settingsPage({ file: file({ id: 'a', name: 'A', match: 'a' }, { id: 'b', name: 'B', match: 'b' }) });
    await p.click(p.cards()[0].querySelector('.switch'));
    assert.equal(p.saved()[0].enabled, false);
    assert.ok(p.cards()[0].classList.contains('off'));
    assert.equal(p.cards()[0].querySelector('.switch').getAttribute('aria-checked'), 'false');
    await p.click(p.cards()[0].querySelector('.switch'));
    assert.equal(p.saved()[0].enabled, true);

    await p.click(p.cards()[0].querySelector('.del'));
    assert.deepEqual(p.saved().map((r) => r.id), ['b']);
    assert.equal(p.emitted.length, 3);
  });

  test('the selects show the defaults, write one field, and "keep" un-dims the alignment', async () => {
    const p = await settingsPage({ file: file({ id: 'a', name: 'A', match: 'a', align: 'center' }, { name: 'NoId', match: 'n' }) });
    const card = () => p.cards()[1];
    const sel = (field) => card().querySelector(`select[data-field="${field}"]`);
    assert.deepEqual(['closeAction', 'sizeMode', 'align'].map((f) => sel(f).value), ['close', 'fill', 'left']);
    assert.equal(p.cards()[0].querySelector('select[data-field="align"]').value, 'center');
    assert.ok(card().querySelector('.opt-align').classList.contains('dim'));

    await p.change(sel('sizeMode'), 'keep');
    assert.ok(!card().querySelector('.opt-align').classList.contains('dim'));
    await p.change(sel('closeAction'), 'minimize');
    assert.deepEqual(p.saved(), [
      { id: 'a', name: 'A', match: 'a', align: 'center' },
      { name: 'NoId', match: 'n', sizeMode: 'keep', closeAction: 'minimize' },
    ]);
    await p.change(sel('sizeMode'), 'fill');
    assert.ok(card().querySelector('.opt-align').classList.contains('dim'));
  });

  test('a read of the file that a save overtook does not bring the old list back', async () => {
    const p = await settingsPage({ file: '[]', windows: [winOf(1, 'xterm'), winOf(2, 'gimp')] });
    // A click into the window: the focus asks for the file, the click saves before the answer.
    let answer;
    const old = p.disk.file;
    p.bridge.commands.get_registered = () => new Promise((r) => (answer = () => r(old)));
    for (const h of p.bridge.windowHandlers.focus) h(true);
    await p.click(p.chip('xterm'));
    answer();
    await settle();
    await settle();
    assert.deepEqual(p.cards().map((c) => c.querySelector('.card-name').textContent), ['xterm']);
    await p.click(p.chip('gimp'));
    assert.deepEqual(p.saved().map((r) => r.name), ['xterm', 'gimp']);
  });

  for (const [name, commands, fileText, problem] of [
    ['not a list', {}, '{"id":"x"}', 'JSON 배열이 아님'],
    ['unreadable', { get_registered: () => { throw new Error('Permission denied'); } }, '', 'Permission denied'],
  ]) {
    test(`a file that is ${name} is shown and never overwritten`, async () => {
      const p = await settingsPage({ file: fileText, commands, windows: [winOf(1, 'xterm')], storage: { 'tc.registered': file({ id: 'c', name: 'Cached', match: 'q' }) } });
      assert.ok(p.q('#listProblem').textContent.endsWith(problem), p.q('#listProblem').textContent);
      assert.equal(p.q('#listProblem').hidden, false);
      await p.click(p.chip('xterm'));
      await p.click(p.cards()[0].querySelector('.switch'));
      assert.equal(setCalls(p), 0);
      assert.equal(p.emitted.length, 0);
    });
  }

  test('a focus re-reads the file; a close request only hides', async () => {
    const p = await settingsPage({ file: file({ id: 'a', name: 'A', match: 'a' }), windows: [winOf(1, 'xterm')] });
    const focus = async () => {
      for (const h of p.bridge.windowHandlers.focus) h(true);
      await settle();
      await settle();
    };
    const select = p.cards()[0].querySelector('select');
    await focus();
    assert.equal(p.cards()[0].querySelector('select'), select, 'a focus that changed nothing keeps the controls');
    await p.change(p.cards()[0].querySelector('select[data-field="sizeMode"]'), 'keep');
    await focus();
    assert.equal(p.cards()[0].querySelector('select'), select, 'nor does one after a change the page made');

    p.disk.file = file({ id: 'a', name: 'A', match: 'a' }, { id: 'b', name: 'Term', match: 'xterm' });
    await focus();
    assert.deepEqual(p.cards().map((c) => c.querySelector('.card-name').textContent), ['A', 'Term']);
    assert.ok(p.chip('xterm').classList.contains('registered'));

    let hidden = 0;
    p.bridge.currentWindow.hide = async () => hidden++;
    const ev = { prevented: false, preventDefault() { this.prevented = true; } };
    for (const h of p.bridge.windowHandlers.close) h(ev);
    await settle();
    assert.deepEqual([ev.prevented, hidden], [true, 1]);
    await p.click(p.q('#closeBtn'));
    assert.equal(hidden, 2);
  });
});

describe('other settings', () => {
  test('a theme click ends random mode and recolours the window', async () => {
    const p = await settingsPage({ storage: { 'tc.theme': 'slate', 'tc.themeMode': 'random' } });
    assert.equal(p.qa('.swatch').length, 18);
    assert.equal(p.qa('.swatch.selected').length, 0);
    assert.equal(p.q('#randomTheme').checked, true);
    await p.click(p.q('.swatch[data-theme="forest"]'));
    const ls = p.window.localStorage;
    assert.deepEqual([ls.getItem('tc.theme'), ls.getItem('tc.themeMode')], ['forest', 'single']);
    assert.equal(p.q('#randomTheme').checked, false);
    assert.deepEqual(p.qa('.swatch.selected').map((s) => s.dataset.theme), ['forest']);
    assert.equal(p.doc.documentElement.style.getPropertyValue('--bg'), '#1f2b26');

    await p.change(p.q('#randomTheme'), true);
    assert.equal(ls.getItem('tc.themeMode'), 'random');
    assert.equal(p.qa('.swatch.selected').length, 0);
  });

  test('the weight select starts at 500 and stores a change', async () => {
    const p = await settingsPage({ storage: { 'tc.weight': 'heavy' } });
    assert.equal(p.q('#weight').value, '500');
    await p.change(p.q('#weight'), '700');
    assert.equal(p.window.localStorage.getItem('tc.weight'), '700');
  });

  test('start at login: label, state, both changes and a failed one that keeps its text', async () => {
    const p = await settingsPage();
    const box = p.q('#autostart');
    const hint = () => p.q('#autostartHint').textContent;
    assert.equal(p.q('#autostartLabel').textContent, '로그인 시 자동 실행');
    let on = true;
    p.bridge.autostart = {
      isEnabled: async () => on,
      enable: async () => { throw new Error('read-only'); },
      disable: async () => { on = false; },
    };
    await p.change(box, false);
    assert.equal(hint(), '해제됨.');
    await p.change(box, true);
    await settle();
    assert.equal(hint(), '변경 실패: read-only');
    assert.equal(box.checked, false, 'the box shows the real state again');

    const broken = await settingsPage({ platform: 'windows' });
    broken.bridge.autostart = { isEnabled: async () => { throw new Error('no config dir'); } };
    assert.equal(broken.q('#autostartLabel').textContent, 'Windows 시작 시 자동 실행');
    assert.equal(broken.q('#manualMatch').placeholder, '예: Code.exe');
    await broken.page.start();
    assert.equal(broken.q('#autostart').disabled, true);
    assert.equal(broken.q('#autostartHint').textContent, '자동 실행 상태를 읽을 수 없습니다: no config dir');
  });

  describe('jump-to-tab keys', () => {
    const heldUnderOpenbox = ({ enabled, modifier }) => ({
      enabled,
      modifier,
      held: enabled && modifier === 'ctrl_alt' ? ['Ctrl+Alt+Left', 'Ctrl+Alt+Right'] : [],
    });
    const radio = (p, value) => p.q(`#hotkeyMod input[value="${value}"]`);
    const shown = (p) => ({
      on: p.q('#hotkeys').checked,
      modifier: p.qa('#hotkeyMod input').filter((r) => r.checked).map((r) => r.value),
      dim: p.q('#hotkeyMod').classList.contains('dim'),
      held: p.q('#hotkeyHeld').textContent,
    });

    test('on with Ctrl+Alt at first; each change is stored and grabbed at once, and the held keys follow', async () => {
      const p = await settingsPage({ hotkeys: heldUnderOpenbox });
      const ls = p.window.localStorage;
      const held = '다른 프로그램이 이미 사용 중인 단축키: Ctrl+Alt+Left, Ctrl+Alt+Right';
      assert.deepEqual(shown(p), { on: true, modifier: ['ctrl_alt'], dim: false, held });

      await p.change(radio(p, 'super'), true);
      assert.equal(ls.getItem('tc.hotkeyMod'), 'super');
      assert.deepEqual(shown(p), { on: true, modifier: ['super'], dim: false, held: '' });

      await p.change(p.q('#hotkeys'), false);
      assert.equal(ls.getItem('tc.hotkeys'), 'off');
      assert.deepEqual(shown(p), { on: false, modifier: ['super'], dim: true, held: '' });

      await p.change(radio(p, 'ctrl_alt'), true);
      await p.change(p.q('#hotkeys'), true);
      assert.deepEqual(shown(p), { on: true, modifier: ['ctrl_alt'], dim: false, held });
      assert.deepEqual(
        p.bridge.called('hotkeys.set').map((c) => c.args),
        [
          { enabled: true, modifier: 'ctrl_alt' },
          { enabled: true, modifier: 'super' },
          { enabled: false, modifier: 'super' },
          { enabled: false, modifier: 'ctrl_alt' },
          { enabled: true, modifier: 'ctrl_alt' },
        ],
      );

      // What was stored is what the window opens with, and what it grabs.
      const again = await settingsPage({ storage: { 'tc.hotkeys': 'off', 'tc.hotkeyMod': 'super' }, hotkeys: heldUnderOpenbox });
      assert.deepEqual(shown(again), { on: false, modifier: ['super'], dim: true, held: '' });
      assert.deepEqual(again.bridge.called('hotkeys.set').map((c) => c.args), [{ enabled: false, modifier: 'super' }]);
    });

    test('a failed grab is said (logged at open); a slow earlier answer never overwrites the latest', async () => {
      let answer = () => {
        throw new Error('no X display');
      };
      const p = await settingsPage({ hotkeys: (o) => answer(o) });
      assert.equal(shown(p).held, '');
      assert.ok(p.bridge.logs().includes('WARN [settings] hotkeys not applied: no X display'), p.bridge.logs().join('\n'));

      await p.change(radio(p, 'super'), true);
      assert.equal(shown(p).held, '변경 실패: no X display');

      let late;
      answer = () => new Promise((resolve) => (late = () => resolve({ held: ['Super+1'] })));
      await p.change(p.q('#hotkeys'), false);
      answer = heldUnderOpenbox;
      await p.change(p.q('#hotkeys'), true);
      await p.change(radio(p, 'ctrl_alt'), true);
      late();
      await settle();
      assert.equal(shown(p).held, '다른 프로그램이 이미 사용 중인 단축키: Ctrl+Alt+Left, Ctrl+Alt+Right');
    });

    test('a desktop that cannot give the keys says so, and the switch and the modifier rest', async () => {
      const note = '이 데스크톱(Wayland)에서는 단축키를 쓸 수 없습니다';
      const p = await settingsPage({
        hotkeys: ({ modifier }) => ({ enabled: false, modifier, held: [], unavailable: note }),
      });
      assert.deepEqual(shown(p), { on: true, modifier: ['ctrl_alt'], dim: true, held: note });
      assert.ok(p.q('#hotkeys').disabled);
      assert.ok(p.qa('#hotkeyMod input').every((r) => r.disabled));
    });
  });

  test('the update check opens the update window once, and says when there is nothing or a failure', async () => {
    let answer = { update_available: true, version: '0.2.0' };
    const p = await settingsPage({
      commands: {
        check_update: () => {
          if (answer instanceof Error) throw answer;
          return answer;
        },
      },
    });
    const status = () => p.q('#updateStatus').textContent;
    await p.click(p.q('#updateCheck'));
    assert.equal(status(), '새 버전 v0.2.0 있음');
    await p.click(p.q('#updateCheck'));
    const created = p.bridge.called('window.create');
    assert.equal(created.length, 1, 'never a second update window');
    assert.equal(created[0].label, 'update');
    assert.deepEqual(
      (({ url, title, width, height, resizable, alwaysOnTop, decorations }) => ({ url, title, width, height, resizable, alwaysOnTop, decorations }))(created[0].options),
      { url: 'update.html', title: 'Lumbrex 업데이트', width: 440, height: 440, resizable: false, alwaysOnTop: true, decorations: true },
    );
    for (const [given, want] of [
      [{ update_available: false, version: '9' }, '최신 버전입니다.'],
      [{ update_available: 0 }, '최신 버전입니다.'],
      [null, '최신 버전입니다.'],
      [new Error('서비스가 꺼져 있습니다'), '확인 실패: 서비스가 꺼져 있습니다'],
    ]) {
      answer = given;
      await p.click(p.q('#updateCheck'));
      assert.equal(status(), want);
    }
    assert.equal(p.q('#updateCheck').disabled, false);
  });

  test('links open the site, its terms and privacy pages and the log folder; no site, no site links', async () => {
    const p = await settingsPage();
    const opened = [];
    p.bridge.openUrl = async (url) => opened.push(url);
    assert.equal(p.q('#siteLink').textContent, 'quendorlabs.com');
    for (const id of ['#siteLink', '#termsLink', '#privacyLink', '#logsLink']) await p.click(p.q(id));
    assert.deepEqual(opened, ['https://quendorlabs.com/', 'https://quendorlabs.com/terms', 'https://quendorlabs.com/privacy']);
    assert.equal(p.bridge.called('open_logs').length, 1);
    assert.equal(p.q('#version').textContent, 'v0.1.80');

    const off = await settingsPage({ commands: { site_url: () => '' } });
    assert.equal(off.q('#siteLink').hidden, true);
    assert.equal(off.q('#siteLinks').hidden, true);
    assert.equal(off.q('#logsLink').closest('[hidden]'), null);
  });

  test('strip tabs show one panel; script errors are logged with the page prefix', async () => {
    const p = await settingsPage({ commands: { diagnose_windows: () => [] } });
    const visible = () => p.qa('.panel').filter((x) => !x.hidden).map((x) => x.id);
    assert.deepEqual(visible(), ['panelRegistered']);
    await p.click(p.qa('.stab')[1]);
    assert.deepEqual(visible(), ['panelOther']);
    assert.ok(p.qa('.stab')[1].classList.contains('active'));
    assert.ok(!p.qa('.stab')[0].classList.contains('active'));

    p.window.dispatchEvent(new p.window.ErrorEvent('error', { message: 'boom', filename: 'lumbrex://app/settings.js', lineno: 12, colno: 3 }));
    await settle();
    assert.ok(p.bridge.logs().includes('ERROR [settings] js error: boom @ lumbrex://app/settings.js:12'), p.bridge.logs().join('\n'));
  });
});

test('window diagnosis lists every window and registers one that only lacks a record', async () => {
  const diag = [
    { hwnd: 5, title: 'notes - Editor', process: 'gedit', pid: 9, reason: null },
    { hwnd: 6, title: '', process: 'xterm', pid: 10, reason: null },
    { hwnd: 7, title: 'panel', process: 'tint2', pid: 11, reason: 'not_normal_type' },
  ];
  const p = await settingsPage({ file: file({ id: 'a', name: 'Editor', match: 'gedit' }), commands: { diagnose_windows: () => diag } });
  await p.click(p.qa('.stab')[2]);
  const rows = () => p.qa('#diagRows tr').map((tr) => [...tr.cells].map((c) => c.textContent));
  assert.deepEqual(rows(), [
    ['notes - Editor', 'gedit', '예', '등록된 프로그램과 일치: Editor', ''],
    ['(제목 없음)', 'xterm', '아니오', '일치하는 등록 프로그램이 없음', '등록'],
    ['panel', 'tint2', '아니오', '일반 창이 아님 (도크, 메뉴, 도구 창 등)', ''],
  ]);
  assert.equal(p.q('#diagStatus').textContent, '창 3개 중 1개가 탭으로 표시됩니다.');

  await p.click(p.q('#diagRows button'));
  assert.deepEqual(p.saved().slice(1).map(({ name, match, enabled }) => ({ name, match, enabled })), [{ name: 'xterm', match: 'xterm', enabled: true }]);
  assert.deepEqual(p.emitted.map((e) => e.event), ['registered-changed']);
  await settle();
  assert.deepEqual(rows()[1].slice(2), ['예', '등록된 프로그램과 일치: xterm', '']);

  const failing = await settingsPage({ commands: { diagnose_windows: () => { throw new Error('no display'); } } });
  await failing.click(failing.qa('.stab')[2]);
  assert.equal(failing.q('#diagStatus').textContent, '창 목록을 읽을 수 없습니다: no display');
  assert.equal(failing.q('#diagTable').hidden, true);
});
