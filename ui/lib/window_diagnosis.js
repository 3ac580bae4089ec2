// The window diagnosis: for each managed window, whether it is a tab and why not, in words.
import { registrationFor } from './registered.js';
import { isRegistered } from './picker.js';
import { N_, t } from './i18n.js';

// The native side's reasons, from the list's own rules, first failed rule first.
const REASON_TEXT = {
  gone: N_('읽는 동안 사라진 창'),
  minimised: N_('최소화되었거나 숨겨진 창'),
  other_desktop: N_('다른 작업 공간에 있는 창'),
  kept_above_or_below: N_('항상 위 또는 항상 아래로 고정된 창'),
  not_normal_type: N_('일반 창이 아님 (도크, 메뉴, 도구 창 등)'),
  too_small: N_('크기가 너무 작은 창'),
  no_owner: N_('창을 띄운 프로세스를 알 수 없음'),
  own_window: N_('Lumbrex 자신의 창'),
  no_owner_name: N_('프로세스 이름을 읽을 수 없음'),
  wayland_hidden: N_('Wayland 창은 이 데스크톱에서 제어할 수 없습니다 (XWayland로 실행된 프로그램만 탭이 됨)'),
  extension_awaits_login: N_(
    'GNOME Shell 확장이 다음 로그인부터 실행됩니다 — 그때까지 Wayland 창은 탭이 되지 않음 (XWayland로 실행된 프로그램만 탭이 됨)',
  ),
  extension_out_of_date: N_(
    'GNOME Shell이 이 버전의 확장을 지원하지 않음 — Lumbrex를 업데이트하면 Wayland 창도 탭이 됨 (지금은 XWayland로 실행된 프로그램만 탭이 됨)',
  ),
  extension_failed: N_(
    'GNOME Shell이 확장을 불러오지 못함 — 이유는 로그에 있음 (지금은 XWayland로 실행된 프로그램만 탭이 됨)',
  ),
};

const text = (v) => (typeof v === 'string' ? v : '');

// One row per window: { hwnd, title, process, isTab, reason, canRegister }. canRegister marks
// the windows that only lack a record: registering their process makes them tabs.
export function diagnosisRows(windows, list, mode = 'registered') {
  const rows = [];
  for (const w of Array.isArray(windows) ? windows : []) {
    if (w === null || typeof w !== 'object') continue;
    const process = text(w.process);
    const row = { hwnd: w.hwnd, title: text(w.title), process, isTab: false, reason: '', canRegister: false };
    if (w.reason !== null && w.reason !== undefined) {
      row.reason = REASON_TEXT[w.reason] ? t(REASON_TEXT[w.reason]) : String(w.reason);
    } else if (mode === 'all') {
      row.isTab = true;
      row.reason = t('전체 모드: 모든 창이 탭으로 표시됨');
    } else {
      const rec = registrationFor(process, list);
      if (rec) {
        row.isTab = true;
        row.reason = t('등록된 프로그램과 일치: {0}', text(rec.name) || text(rec.match));
      } else if (isRegistered(process, list)) {
        row.reason = t('일치하는 등록 프로그램의 감지 스위치가 꺼져 있음');
      } else {
        row.reason = t('일치하는 등록 프로그램이 없음');
        row.canRegister = process !== '';
      }
    }
    rows.push(row);
  }
  return rows;
}
