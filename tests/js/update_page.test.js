import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { JSDOM } from 'jsdom';

import { setBridge } from '../../ui/lib/native.js';
import { createUpdatePage, progressView } from '../../ui/lib/update_page.js';
import { maybeCheckUpdate } from '../../ui/lib/startup_checks.js';
import { openUpdateWindow } from '../../ui/lib/update_window.js';
import { fakeBridge } from './support/fake_bridge.js';
import { settle } from './support/page.js';

const html = readFileSync(new URL('../../ui/update.html', import.meta.url), 'utf8');

const RECORD = {
  update_available: true,
  version: '0.2.0',
  notes: 'line one\n<b>bold?</b> & more',
  mandatory: false,
  download_url: 'https://updates.example/Lumbrex.deb',
  sha256: 'ab'.repeat(32),
};

// The page on its real markup, with the native side answering from commands.
function updatePage(commands = {}) {
  const { window } = new JSDOM(html, { url: 'http://localhost/' });
  const doc = window.document;
  const bridge = fakeBridge({ label: 'update', commands: { app_version: () => '0.1.80', ...commands } });
  setBridge(bridge);
  const page = createUpdatePage({
    doc,
    invoke: (cmd, args) => bridge.invoke(cmd, args),
    listen: bridge.listen,
    closeWindow: () => bridge.currentWindow.close(),
  });
  const $ = (id) => doc.getElementById(id);
  const view = () => ({
    version: $('version').textContent,
    fresh: $('version').querySelector('b')?.textContent,
    notes: $('notes').textContent,
    mandatory: !$('mandatory').hidden,
    later: !$('laterBtn').hidden,
    install: !$('installBtn').disabled,
    status: $('status').textContent,
    error: $('status').classList.contains('error'),
    progress: $('progress').hidden ? null : $('progressText').textContent,
  });
  return { page, bridge, doc, $, view };
}

test('an offer shows both versions, the notes literally and both buttons', async () => {
  const { page, view, $ } = updatePage({ pending_update: () => RECORD });
  assert.equal(view().notes, '불러오는 중…');
  await page.start();
  assert.deepEqual(view(), {
    version: '현재 v0.1.80 → 새 버전 v0.2.0',
    fresh: 'v0.2.0',
    notes: RECORD.notes,
    mandatory: false,
    later: true,
    install: true,
    status: '',
    error: false,
    progress: null,
  });
  assert.equal($('notes').children.length, 0, 'markup in the notes stays text');
});

test('what the record holds decides each line', async () => {
  const cases = [
    [{ ...RECORD, mandatory: true }, { mandatory: true, later: false }],
    [{ ...RECORD, mandatory: 'yes' }, { mandatory: false, later: true }],
    [{ ...RECORD, notes: undefined }, { notes: '변경사항 정보가 없습니다.' }],
    [{ ...RECORD, notes: '' }, { notes: '변경사항 정보가 없습니다.' }],
    [{ ...RECORD, version: undefined }, { fresh: 'v?' }],
    [{ ...RECORD, version: '<i>1</i>' }, { fresh: 'v<i>1</i>' }],
    [{ ...RECORD, update_available: 'true' }, { install: true }],
  ];
  for (const [record, want] of cases) {
    const { page, view } = updatePage({ pending_update: () => record });
    await page.start();
    const got = view();
    for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, `${k} of ${JSON.stringify(record)}`);
  }
  const noVersion = updatePage({ pending_update: () => RECORD, app_version: () => Promise.reject(new Error('x')) });
  await noVersion.page.start();
  assert.equal(noVersion.view().version, '현재 v? → 새 버전 v0.2.0');
});

test('no usable record: the failure text and no install', async () => {
  const records = [
    () => null,
    () => Promise.reject(new Error('boom')),
    () => ({ update_available: false, version: '9' }),
    () => ({ update_available: 0 }),
    () => ({ update_available: '' }),
    () => [1, 2],
  ];
  for (const pending_update of records) {
    const { page, view } = updatePage({ pending_update });
    await page.start();
    assert.equal(view().notes, '업데이트 정보를 불러오지 못했습니다.');
    assert.equal(view().install, false);
    assert.equal(view().version, '');
  }
});

test('install before the record has loaded, or without url or digest, downloads nothing', async () => {
  let answer;
  const early = updatePage({ pending_update: () => new Promise((r) => (answer = r)) });
  const started = early.page.start();
  early.$('installBtn').click();
  assert.equal(early.view().status, '다운로드 정보가 올바르지 않습니다.');
  assert.equal(early.view().error, true);
  answer(RECORD);
  await started;

  for (const record of [{ ...RECORD, download_url: undefined }, { ...RECORD, sha256: '' }]) {
    const { page, view, bridge } = updatePage({ pending_update: () => record });
    await page.start();
    await page.install();
    assert.equal(view().status, '다운로드 정보가 올바르지 않습니다.');
    assert.equal(bridge.called('download_and_apply_update').length, 0);
  }
  assert.equal(early.bridge.called('download_and_apply_update').length, 0);
});

test('install: busy with progress while downloading, the error and both buttons back on failure', async () => {
  let fail;
  const { page, view, bridge, $ } = updatePage({
    pending_update: () => RECORD,
    download_and_apply_update: () => new Promise((_, reject) => (fail = reject)),
  });
  await page.start();
  $('installBtn').click();
  await settle();
  assert.deepEqual(bridge.called('download_and_apply_update')[0].args, { url: RECORD.download_url, sha256: RECORD.sha256 });
  assert.equal(view().status, '다운로드 중… (검증 후 설치 관리자가 열리고 앱이 종료됩니다)');
  assert.equal($('installBtn').disabled, true);
  assert.equal($('laterBtn').disabled, true);

  await bridge.emit('update-progress', { received: 3 * 1024 * 1024, total: 8 * 1024 * 1024 });
  assert.equal(view().progress, '37%');
  assert.equal($('progressFill').style.width, '37.5%');
  assert.equal(view().status, '다운로드 중… (검증 후 설치 관리자가 열리고 앱이 종료됩니다)');

  fail(new Error('무결성 검증 실패(SHA-256 불일치) — 설치를 중단합니다.\nexpected=x\nactual=y'));
  await settle();
  assert.equal(view().status, '실패: 무결성 검증 실패(SHA-256 불일치) — 설치를 중단합니다.\nexpected=x\nactual=y');
  assert.equal(view().error, true);
  assert.equal(view().progress, null);
  assert.equal($('installBtn').disabled, false);
  assert.equal($('laterBtn').disabled, false);
  // A late report of the failed download shows nothing.
  await bridge.emit('update-progress', { received: 1, total: 2 });
  assert.equal(view().progress, null);
});

test('progress reads as a percentage, or as megabytes when the length is unknown', () => {
  assert.deepEqual(progressView({ received: 0, total: 100 }), { fraction: 0, text: '0%' });
  assert.deepEqual(progressView({ received: 100, total: 100 }), { fraction: 1, text: '100%' });
  assert.deepEqual(progressView({ received: 5 * 1024 * 1024, total: null }), { fraction: null, text: '5.0 MB' });
  assert.deepEqual(progressView({ received: 150, total: 100 }), { fraction: 1, text: '100%' });
});

test('later closes the window', async () => {
  const { page, bridge, $ } = updatePage({ pending_update: () => RECORD });
  await page.start();
  $('laterBtn').click();
  await settle();
  assert.equal(bridge.called('window.close').length, 1);
});

test('the window opens once, centred, with its fixed options', async () => {
  const bridge = fakeBridge({ commands: {} });
  setBridge(bridge);
  const screen = { availLeft: 1920, availTop: 0, availWidth: 1280, availHeight: 1000 };
  assert.equal(await openUpdateWindow(screen), true);
  assert.equal(await openUpdateWindow(screen), false);
  const made = bridge.called('window.create');
  assert.equal(made.length, 1);
  assert.deepEqual(made[0].options, {
    url: 'update.html',
    title: 'Lumbrex 업데이트',
    width: 440,
    height: 440,
    decorations: true,
    alwaysOnTop: true,
    resizable: false,
    focus: true,
    skipTaskbar: false,
    visible: true,
    x: 2340,
    y: 280,
  });
});

test('the start-up check opens the window only for a truthy offer, and logs either way', async () => {
  const cases = [
    [() => ({ update_available: true, version: '0.2.0' }), 1, 'INFO update available: v0.2.0'],
    [() => ({ update_available: 'true', version: '0.2.0' }), 1, 'INFO update available: v0.2.0'],
    [() => ({ update_available: false }), 0, null],
    [() => [1], 0, null],
    [() => Promise.reject(new Error('HTTP 404')), 0, 'INFO update check skipped: HTTP 404'],
  ];
  for (const [check_update, windows, line] of cases) {
    const bridge = fakeBridge({ commands: { check_update } });
    setBridge(bridge);
    const logs = [];
    await maybeCheckUpdate({ win: null, logEvent: (level, msg) => logs.push(`${level} ${msg}`) });
    assert.equal(bridge.called('window.create').length, windows);
    assert.deepEqual(logs, line ? [line] : []);
  }
  // A second check while the window is open opens no other.
  const bridge = fakeBridge({ commands: { check_update: () => ({ update_available: true, version: '1' }) } });
  setBridge(bridge);
  const ctx = { win: null, logEvent: () => {} };
  await maybeCheckUpdate(ctx);
  await maybeCheckUpdate(ctx);
  assert.equal(bridge.called('window.create').length, 1);
});
