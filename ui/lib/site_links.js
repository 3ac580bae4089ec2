// Addresses on the maker's site. The base is a setting, so anything that does not give an
// http(s) address is no link at all rather than something the opener would refuse later.

// The site itself when path is left out.
export function siteUrl(base, path) {
  if (typeof base !== 'string' || base.trim() === '') return null;
  try {
    const url = path === undefined ? new URL(base.trim()) : new URL(path, base.trim());
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.href : null;
  } catch {
    return null;
  }
}

// What the notice line shows for the site: its host without a leading "www.".
export function siteLabel(base) {
  const href = siteUrl(base);
  return href ? new URL(href).host.replace(/^www\./, '') : '';
}
