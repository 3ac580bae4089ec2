// At most one focus line per interval; the changes in between are counted into the next line.

export function createFocusThrottle(intervalMs = 400) {
  let lastFocusLog = -Infinity;
  let focusBurst = 0;
  return {
    // The line to log for this change, or null when it only counts.
    next(focused, now) {
      if (now - lastFocusLog < intervalMs) {
        focusBurst++;
        return null;
      }
      const line = `focus ${focused ? 'gained' : 'lost'}${focusBurst > 0 ? ` (+${focusBurst} skipped)` : ''}`;
      focusBurst = 0;
      lastFocusLog = now;
      return line;
    },
  };
}
