// Page storage. It is only a cache (the durable data lives in files), so an unusable storage
// must never stop a page: reads then give null and writes are kept in memory.
import { RECORD_PREFIX } from './attachment_record.js';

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
// Keys made of a prefix and a bar's label (each bar's attached window).
const DURABLE_PREFIXES = [RECORD_PREFIX];
const durableKeys = new Set(DURABLE_KEYS);
export const isDurableKey = (key) => durableKeys.has(key) || DURABLE_PREFIXES.some((p) => key.startsWith(p));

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
      if (persist && isDurableKey(key)) persist(key, text);
    },
    // A value read from the durable copy: into the cache only.
    adopt(key, value) {
      cache(key, String(value));
    },
  };
}
