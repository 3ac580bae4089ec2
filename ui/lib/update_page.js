// The update window: what the last check offered, and installing it on the user's word.
import { errorText } from './native.js';
import { N_, t } from './i18n.js';

export const TEXT = {
  unavailable: N_('업데이트 정보를 불러오지 못했습니다.'),
  noNotes: N_('변경사항 정보가 없습니다.'),
  badRecord: N_('다운로드 정보가 올바르지 않습니다.'),
  downloading: N_('다운로드 중… (검증 후 설치 관리자가 열리고 앱이 종료됩니다)'),
  failed: N_('실패: {0}'),
};

const MIB = 1024 * 1024;

// The pages read the answer's fields for truth, as the service may send any JSON.
export const offers = (record) => Boolean(record && typeof record === 'object' && record.update_available);

const usable = (v) => typeof v === 'string' && v !== '';

// What the progress line shows: a fraction (or null when the length is unknown) and its text.
export function progressView({ received, total } = {}) {
  const got = Number(received) || 0;
  if (Number(total) > 0) {
    const fraction = Math.min(1, got / Number(total));
    return { fraction, text: `${Math.floor(fraction * 100)}%` };
  }
  return { fraction: null, text: `${(got / MIB).toFixed(1)} MB` };
}

// deps: doc, invoke(cmd, args), listen(event, handler), closeWindow().
export function createUpdatePage({ doc, invoke, listen, closeWindow }) {
  const $ = (id) => doc.getElementById(id);
  const el = {
    version: $('version'),
    mandatory: $('mandatory'),
    notes: $('notes'),
    status: $('status'),
    later: $('laterBtn'),
    install: $('installBtn'),
    progress: $('progress'),
    fill: $('progressFill'),
    amount: $('progressText'),
  };
  let record = null;
  let downloading = false;

  function setStatus(text, isError = false) {
    el.status.textContent = text;
    el.status.classList.toggle('error', isError);
  }

  function setBusy(busy) {
    el.install.disabled = busy;
    el.later.disabled = busy;
  }

  function showProgress(payload) {
    if (!downloading) return;
    const { fraction, text } = progressView(payload);
    el.progress.hidden = false;
    el.fill.style.width = fraction === null ? '100%' : `${(fraction * 100).toFixed(1)}%`;
    el.fill.classList.toggle('unknown', fraction === null);
    el.amount.textContent = text;
  }

  async function load() {
    let found = null;
    try {
      found = await invoke('pending_update');
    } catch {
      found = null;
    }
    if (!offers(found)) {
      el.notes.textContent = t(TEXT.unavailable);
      el.install.disabled = true;
      return;
    }
    record = found;
    let current = '?';
    try {
      current = String(await invoke('app_version'));
    } catch {
      /* the version line says "?" */
    }
    const fresh = doc.createElement('b');
    fresh.textContent = `v${record.version ?? '?'}`;
    // The new version sits in bold wherever the sentence puts it.
    const [before, after = ''] = t('현재 v{0} → 새 버전 {1}', current).split('{1}');
    el.version.replaceChildren(doc.createTextNode(before), fresh, doc.createTextNode(after));
    el.notes.textContent = usable(record.notes) ? record.notes : t(TEXT.noNotes);
    if (record.mandatory === true) {
      el.mandatory.hidden = false;
      el.later.hidden = true;
    }
  }

  async function install() {
    if (!record || !usable(record.download_url) || !usable(record.sha256)) {
      setStatus(t(TEXT.badRecord), true);
      return;
    }
    setBusy(true);
    setStatus(t(TEXT.downloading));
    downloading = true;
    try {
      await invoke('download_and_apply_update', { url: record.download_url, sha256: record.sha256 });
    } catch (e) {
      downloading = false;
      el.progress.hidden = true;
      setStatus(t(TEXT.failed, errorText(e)), true);
      setBusy(false);
    }
  }

  function later() {
    Promise.resolve()
      .then(() => closeWindow())
      .catch(() => {});
  }

  function start() {
    doc.addEventListener('contextmenu', (e) => {
      if (!e.target?.closest?.('input, textarea')) e.preventDefault();
    });
    el.install.addEventListener('click', () => install());
    el.later.addEventListener('click', () => later());
    Promise.resolve()
      .then(() => listen('update-progress', showProgress))
      .catch(() => {});
    return load();
  }

  return { start, load, install, later, record: () => record };
}
