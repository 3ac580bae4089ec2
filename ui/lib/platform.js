// The platform the page runs on, told from the user agent.

export function platformOf(userAgent) {
  const ua = String(userAgent ?? '');
  if (ua.includes('Mac')) return 'mac';
  if (ua.includes('Windows')) return 'windows';
  return 'linux';
}
