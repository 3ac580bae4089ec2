// The labels of the extra bars ("tc.bars"), kept so that they come back at the next start.

export function parseBars(text) {
  if (typeof text !== 'string' || text === '') return [];
  try {
    const list = JSON.parse(text);
    if (!Array.isArray(list)) return [];
    return list.filter((l) => typeof l === 'string' && l !== '' && l !== 'main');
  } catch {
    return [];
  }
}

export function withBar(list, label) {
  return list.includes(label) ? list : [...list, label];
}

export function withoutBar(list, label) {
  return list.filter((l) => l !== label);
}

const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

export function randomBarLabel(random = Math.random) {
  let s = 'bar-';
  for (let i = 0; i < 6; i++) s += BASE36[Math.floor(random() * 36) % 36];
  return s;
}
