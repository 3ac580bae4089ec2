// Prints, as a PO template without a header, every text of the pages' markup that the pages put
// into the user's language (ui/lib/i18n.js decides which), for scripts/update-pot.
//   node scripts/html-strings.mjs PAGE.html…
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { JSDOM } from 'jsdom';
import { eachMarkupText } from '../ui/lib/i18n.js';

const quote = (s) => '"' + s.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\n/g, '\\n') + '"';
const seen = new Map();
for (const file of process.argv.slice(2)) {
  const doc = new JSDOM(readFileSync(file, 'utf8')).window.document;
  const where = path.relative(process.cwd(), file);
  const add = (text) => {
    if (!seen.has(text)) seen.set(text, new Set());
    seen.get(text).add(where);
  };
  eachMarkupText(doc.documentElement, add);
}
for (const [text, files] of seen) {
  process.stdout.write(`#: ${[...files].join(' ')}\nmsgid ${quote(text)}\nmsgstr ""\n\n`);
}
