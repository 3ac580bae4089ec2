// The window diagnosis: for each managed window, whether it is a tab and why not, in words.
import { registrationFor } from './registered.js';
import { isRegistered } from './picker.js';

// The native side's reasons, from the list's own rules, first failed rule first.
const REASON_TEXT = {
  gone: '읽는 동안 사라진 창',
  minimised: '최소화되었거나 숨겨진 창',
  other_desktop: '다른 작업 공간에 있는 창',
  kept_above_or_below: '항상 위 또는 항상 아래로 고정된 창',
  not_normal_type: '일반 창이 아님 (도크, 메뉴, 도구 창 등)',
  too_small: '크기가 너무 작은 창',
  no_owner: '창을 띄운 프로세스를 알 수 없음',
  own_window: 'Lumbrex 자신의 창',
  no_owner_name: '프로세스 이름을 읽을 수 없음',
  wayland_hidden: 'Wayland 창은 이 데스크톱에서 제어할 수 없습니다 (XWayland로 실행된 프로그램만 탭이 됨)',
  extension_awaits_login: 'GNOME Shell 확장이 다음 로그인부터 실행됩니다 — 그때까지 Wayland 창은 탭이 되지 않음 (XWayland로 실행된 프로그램만 탭이 됨)',
  extension_out_of_date: 'GNOME Shell이 이 버전의 확장을 지원하지 않음 — Lumbrex를 업데이트하면 Wayland 창도 탭이 됨 (지금은 XWayland로 실행된 프로그램만 탭이 됨)',
  extension_failed: 'GNOME Shell이 확장을 불러오지 못함 — 이유는 로그에 있음 (지금은 XWayland로 실행된 프로그램만 탭이 됨)',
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
      row.reason = REASON_TEXT[w.reason] ?? String(w.reason);
    } else if (mode === 'all') {
      row.isTab = true;
      row.reason = '전체 모드: 모든 창이 탭으로 표시됨';
    } else {
      const rec = registrationFor(process, list);
      if (rec) {
        row.isTab = true;
        row.reason = `등록된 프로그램과 일치: ${text(rec.name) || text(rec.match)}`;
      } else if (isRegistered(process, list)) {
        row.reason = '일치하는 등록 프로그램의 감지 스위치가 꺼져 있음';
      } else {
        row.reason = '일치하는 등록 프로그램이 없음';
        row.canRegister = process !== '';
      }
    }
    rows.push(row);
  }
  return rows;
}
