// The items of a tab's context menu, by the tab's process name.
import { N_, t } from './i18n.js';

// "chrom" finds Chromium as well as Chrome, as the Linux default list does.
const ROWS = [
  { has: ['chrom'], items: [[N_('새 창'), '--new-window'], [N_('시크릿 창'), '--incognito']] },
  { has: ['msedge', 'microsoft edge'], items: [[N_('새 창'), '--new-window'], [N_('InPrivate 창'), '--inprivate']] },
  { has: ['code', 'cursor'], items: [[N_('새 창'), '-n']] },
];

// `admin` adds the separator and the run-as-administrator item, which only Windows has.
export function jumpItemsFor(processName, { admin = false } = {}) {
  const proc = String(processName ?? '').toLowerCase();
  const row = ROWS.find((r) => r.has.some((s) => proc.includes(s)));
  const items = (row ? row.items : [[N_('새 창 열기'), '']]).map(([label, args]) => ({ label: t(label), args }));
  if (admin) {
    items.push({ label: '', sep: true });
    items.push({ label: t('관리자 권한으로 실행'), args: '', admin: true });
  }
  return items;
}
