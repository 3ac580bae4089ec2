// The bar colour themes shared by every page, and the rules that pick one.

export const THEMES = [
  { id: 'slate', name: 'Slate', bar: '#2b2f3a', hi: '#343a48', line: '#3a3f4b', wc: '#4c8bf5', txt: '#eef1f7', muted: '#9aa3b2', active: '#1e2430' },
  { id: 'graphite', name: 'Graphite', bar: '#26282d', hi: '#32353c', line: '#3c3f47', wc: '#8d99ad', txt: '#eef1f7', muted: '#9aa3b2', active: '#1a1c20' },
  { id: 'midnight', name: 'Midnight', bar: '#1f2740', hi: '#2a3357', line: '#36426c', wc: '#6f8eff', txt: '#eef1f7', muted: '#9aa3b2', active: '#161d33' },
  { id: 'forest', name: 'Forest', bar: '#1f2b26', hi: '#2a3d35', line: '#344b40', wc: '#3ecf8e', txt: '#eef1f7', muted: '#9aa3b2', active: '#16201c' },
  { id: 'violet', name: 'Violet', bar: '#272240', hi: '#342c58', line: '#3f3569', wc: '#b06cf0', txt: '#eef1f7', muted: '#9aa3b2', active: '#1d1933' },
  { id: 'rose', name: 'Rose', bar: '#2e2127', hi: '#402d35', line: '#523944', wc: '#f5736f', txt: '#eef1f7', muted: '#9aa3b2', active: '#221820' },
  { id: 'amber', name: 'Amber', bar: '#2c2820', hi: '#3c372a', line: '#4d4636', wc: '#f0a73c', txt: '#eef1f7', muted: '#9aa3b2', active: '#211d16' },
  { id: 'teal', name: 'Teal', bar: '#1d2b2c', hi: '#283f40', line: '#324f50', wc: '#25c0d6', txt: '#eef1f7', muted: '#9aa3b2', active: '#142021' },
  { id: 'mocha', name: 'Mocha', bar: '#2a2521', hi: '#39332d', line: '#483f37', wc: '#d8a26a', txt: '#eef1f7', muted: '#9aa3b2', active: '#1f1b17' },
  { id: 'paper', name: 'Paper', bar: '#eef1f6', hi: '#e1e6ee', line: '#cfd6e1', wc: '#4c8bf5', txt: '#1c2330', muted: '#5b6675', active: '#ffffff' },
  { id: 'sky', name: 'Sky', bar: '#e8f0fb', hi: '#d7e5f7', line: '#c2d6ee', wc: '#2f6fe0', txt: '#16263d', muted: '#54657d', active: '#ffffff' },
  { id: 'sand', name: 'Sand', bar: '#f4efe6', hi: '#ebe2d2', line: '#ddd2bd', wc: '#bf7f2e', txt: '#2e2820', muted: '#6b6253', active: '#fffdf8' },
  { id: 'snow', name: 'Snow', bar: '#f6f8fb', hi: '#eaeef4', line: '#d7dde7', wc: '#3b7bf0', txt: '#1b2230', muted: '#5f6a7a', active: '#ffffff' },
  { id: 'mint', name: 'Mint', bar: '#e9f5ee', hi: '#d8ecdf', line: '#c4ddcd', wc: '#1fa765', txt: '#17291f', muted: '#54705f', active: '#ffffff' },
  { id: 'blush', name: 'Blush', bar: '#fbecef', hi: '#f4dbe1', line: '#e9c6ce', wc: '#df4f6c', txt: '#381e25', muted: '#7c5860', active: '#fff8fa' },
  { id: 'lavender', name: 'Lavender', bar: '#f0ecfa', hi: '#e3daf4', line: '#d3c7ea', wc: '#875bef', txt: '#261e39', muted: '#635879', active: '#ffffff' },
  { id: 'cream', name: 'Cream', bar: '#f8f4e6', hi: '#efe8d0', line: '#e2d7b6', wc: '#c2941f', txt: '#2d2916', muted: '#6a6244', active: '#fffef4' },
  { id: 'frost', name: 'Frost', bar: '#e6f3f6', hi: '#d4e9ee', line: '#bfdbe2', wc: '#1f9bb5', txt: '#15292e', muted: '#517079', active: '#ffffff' },
];

export const DEFAULT_WEIGHT = '500';

export function themeById(id) {
  return THEMES.find((t) => t.id === id) ?? THEMES[0];
}

// 32-bit FNV-1a over UTF-16 code units, read as signed, so that a bar keeps its random theme
// for as long as its label exists, across restarts.
export function hashIdx(text) {
  let h = 2166136261;
  const s = String(text);
  for (let i = 0; i < s.length; i++) {
    h = Math.imul(h ^ s.charCodeAt(i), 16777619) >>> 0;
  }
  return Math.abs(h | 0) % THEMES.length;
}

// The theme a bar shows, from the stored choices ("tc.themeMode", "tc.theme") and its label.
export function barThemeFor({ themeMode, themeId, label }) {
  if (themeMode === 'random') return THEMES[hashIdx(label)];
  return themeById(themeId ?? 'slate');
}

// Style variables of the bar page.
export function barStyleVars(theme, weight) {
  return {
    '--bar': theme.bar,
    '--bar-hi': theme.hi,
    '--line': theme.line,
    '--wc': theme.wc,
    '--txt': theme.txt,
    '--muted': theme.muted,
    '--active': theme.active,
    '--tab-weight': weight || DEFAULT_WEIGHT,
  };
}

// Style variables of the settings and update windows, which always follow the single theme.
export function panelStyleVars(theme) {
  return {
    '--bg': theme.bar,
    '--panel': theme.hi,
    '--line': theme.line,
    '--accent': theme.wc,
    '--txt': theme.txt,
    '--muted': theme.muted,
    '--input': theme.active,
  };
}

// Writes variables on an element's inline style, touching only those that changed.
export function applyStyleVars(element, vars) {
  for (const [name, value] of Object.entries(vars)) {
    if (element.style.getPropertyValue(name) !== value) element.style.setProperty(name, value);
  }
}
