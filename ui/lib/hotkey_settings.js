// The jump-to-tab keys in the settings window: the switch, the modifier and the keys another
// program holds, or why this desktop has none. The grab is the whole application's, so a change takes effect at once; the
// stored choice is what the main bar grabs at its next start.
import { errorText } from './native.js';
import { applyHotkeys, heldText, hotkeyPrefs } from './hotkeys.js';
import { t } from './i18n.js';

export function createHotkeySettings({ $, store, log }) {
  let run = 0;
  const modifiers = () => [...$('hotkeyMod').querySelectorAll('input')];

  // The modifier stays choosable while the keys are off; it is greyed to say it rests.
  function show() {
    const { enabled, modifier } = hotkeyPrefs(store);
    $('hotkeys').checked = enabled;
    for (const radio of modifiers()) radio.checked = radio.value === modifier;
    $('hotkeyMod').classList.toggle('dim', !enabled);
  }

  const say = (text) => {
    $('hotkeyHeld').textContent = text;
  };

  // Only the latest answer speaks: an earlier grab's list of held keys is already stale.
  async function apply({ failure }) {
    const mine = ++run;
    try {
      const answer = await applyHotkeys(store);
      if (mine !== run) return;
      // A desktop that cannot give the keys says so in place of them, and they cannot be chosen.
      const unavailable = typeof answer?.unavailable === 'string' ? answer.unavailable : '';
      for (const input of [$('hotkeys'), ...modifiers()]) input.disabled = Boolean(unavailable);
      if (unavailable) $('hotkeyMod').classList.add('dim');
      say(unavailable || heldText(answer?.held));
    } catch (e) {
      if (mine !== run) return;
      failure(e);
    }
  }

  function change() {
    store.set('tc.hotkeys', $('hotkeys').checked ? 'on' : 'off');
    store.set('tc.hotkeyMod', modifiers().find((r) => r.checked)?.value ?? 'ctrl_alt');
    show();
    return apply({ failure: (e) => say(t('변경 실패: {0}', errorText(e))) });
  }

  function connect() {
    $('hotkeys').addEventListener('change', change);
    for (const radio of modifiers()) radio.addEventListener('change', change);
  }

  // Grabbing again is how the page learns which keys are held now.
  function start() {
    show();
    return apply({
      failure: (e) => {
        say('');
        log('WARN', `hotkeys not applied: ${errorText(e)}`);
      },
    });
  }

  return { connect, start };
}
