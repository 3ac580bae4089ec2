// Turns one language's PO file into the script that hands its catalog to the pages
// (globalThis.lumbrexCatalog, read by ui/lib/i18n.js), run in each page before its modules.
//   node scripts/po-catalog.mjs po/LANG.po OUT.js
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { po } from 'gettext-parser';

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: node scripts/po-catalog.mjs po/LANG.po OUT.js');
  process.exit(2);
}

const parsed = po.parse(readFileSync(input));
const lang = path.basename(input, '.po');
// The plural rule is C's expression syntax, which is JavaScript's too; only its own characters
// are let through into the script.
const header = parsed.headers['Plural-Forms'] ?? 'nplurals=2; plural=(n != 1);';
const rule = /plural\s*=\s*([^;]+);?/.exec(header)?.[1]?.trim() ?? '';
if (!/^[n0-9\s()!=<>&|?:%+-]+$/.test(rule)) {
  console.error(`po-catalog: ${input}: a plural rule this script does not take: ${header}`);
  process.exit(1);
}

const messages = {};
for (const [context, entries] of Object.entries(parsed.translations)) {
  if (context !== '') continue; // the sources use no contexts
  for (const [id, entry] of Object.entries(entries)) {
    // Untranslated and fuzzy entries fall back to the source text, as gettext's own do.
    if (id === '' || entry.comments?.flag?.includes('fuzzy')) continue;
    if (entry.msgstr.some((s) => s !== '')) messages[id] = entry.msgstr;
  }
}

const script =
  `globalThis.lumbrexCatalog = Object.freeze({\n` +
  `  lang: ${JSON.stringify(lang)},\n` +
  `  plural: (n) => Number(${rule}),\n` +
  `  messages: ${JSON.stringify(messages)},\n` +
  `});\n`;
mkdirSync(path.dirname(output), { recursive: true });
writeFileSync(output, script);
