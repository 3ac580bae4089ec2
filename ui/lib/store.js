// Page storage. It is only a cache (the durable data lives in files), so an unusable storage
// must never stop a page: reads then give null and writes are kept in memory.

export function createStore(storage) {
  const memory = new Map();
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
    },
  };
}
