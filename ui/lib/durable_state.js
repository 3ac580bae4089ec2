// The durable copy of the page-storage values that outlive a restart ("page-state.json", kept by
// the native side). Page storage may have lost the last changes before the program was killed,
// so the program's first page puts the durable copy into it before anything reads it.
import { invoke } from './native.js';
import { DURABLE_KEYS, isDurableKey } from './store.js';

// The persist of createStore: the native side writes the file at once.
export function persistValue(onError) {
  return (key, value) => invoke('set_page_value', { key, value }).catch(onError);
}

export async function loadDurableState(store) {
  let saved;
  try {
    saved = await invoke('get_page_state');
  } catch {
    return; // the page runs on its cache
  }
  if (saved && typeof saved === 'object') {
    for (const [key, value] of Object.entries(saved)) if (isDurableKey(key) && typeof value === 'string') store.adopt(key, value);
    return;
  }
  // No durable copy yet (the first start of a version that keeps one): what page storage holds
  // becomes it.
  for (const key of DURABLE_KEYS) {
    const value = store.get(key);
    if (value !== null) store.set(key, value);
  }
}
