// Page storage. It is only a cache (the durable data lives in files), so an unusable storage
// must never stop a page: reads then give null and writes are kept in memory.

// The values that must outlive a restart. WebKit writes page storage to disk on its own
// schedule, a while after a change, so the native side keeps a durable copy of these, written
// at once; a change of one goes to persist as well.
export const DURABLE_KEYS = [
  'tc.bars',
  'tc.mode',
  'tc.theme',
  'tc.themeMode',
  'tc.weight',
  'tc.accessPrompted',
  'tc.hotkeys',
  'tc.hotkeyMod',
];
const durable = new Set(DURABLE_KEYS);

// persist(key, text): keeps the durable copy of a durable key's new value.
export function createStore(storage, persist = null) {
  const memory = new Map();
  function cache(key, text) {
    memory.set(key, text);
    try {
      storage.setItem(key, text);
    } catch {
      // The in-memory copy stands in. An older value left in storage (a text over the
      // storage quota, say) would hide it from get, so it goes.
      try {
        storage.removeItem(key);
      } catch {
        /* nothing more to do */
      }
    }
  }
  return {
    get(key) {
      try {
        const v = storage.getItem(key);
        if (v !== null) return v;
      } catch {
        /* fall through to the in-memory copy */
      }
      return memory.has(key) ? memory.get(key) : null;
    },
    set(key, value) {
      const text = String(value);
      cache(key, text);
      if (persist && durable.has(key)) persist(key, text);
    },
    // A value read from the durable copy: into the cache only.
    adopt(key, value) {
      cache(key, String(value));
    },
  };
}
