// Bundles the module graph of each page into one script, so that a page starts with one request
// instead of a chain of imports found one level at a time. The pages in ui/ name their module
// entry with <script type="module" src="…">; each gets a bundle of the same name in OUT_DIR.
// lib/native.js stays a module of its own, imported by the bundles: it is the one door to the
// native side, and a script run in the page (a test's) must reach the same door the page uses.
// OUT_DIR/bundled.txt lists the ui/ files that live on only inside a bundle.
//   node scripts/bundle-ui.mjs UI_DIR OUT_DIR
import { build } from 'esbuild';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const [uiDir, outDir] = process.argv.slice(2);
if (!uiDir || !outDir) {
  console.error('usage: node scripts/bundle-ui.mjs UI_DIR OUT_DIR');
  process.exit(2);
}

const moduleEntry = /<script\s+type="module"\s+src="([^"]+)"/g;
const entries = readdirSync(uiDir)
  .filter((f) => f.endsWith('.html'))
  .flatMap((f) => [...readFileSync(path.join(uiDir, f), 'utf8').matchAll(moduleEntry)].map((m) => m[1]));
if (entries.some((e) => e.includes('/'))) {
  console.error(`bundle-ui: a page's module entry must sit beside it in ${uiDir}: ${entries.join(', ')}`);
  process.exit(1);
}

const sharedModule = 'lib/native.js';
const keepShared = {
  name: 'keep-shared-module',
  setup(b) {
    b.onResolve({ filter: /(^|\/)native\.js$/ }, (args) => {
      const file = path.relative(uiDir, path.resolve(args.resolveDir, args.path));
      if (file !== sharedModule) return undefined;
      // Written as the page's root sees it: every bundle sits beside its page.
      return { path: './' + sharedModule, external: true };
    });
  },
};

const result = await build({
  entryPoints: [...new Set(entries)].map((e) => path.join(uiDir, e)),
  bundle: true,
  format: 'esm',
  outdir: outDir,
  charset: 'utf8',
  legalComments: 'none',
  logLevel: 'warning',
  metafile: true,
  plugins: [keepShared],
});

const entryFiles = new Set(entries);
const inlined = Object.keys(result.metafile.inputs)
  .map((input) => path.relative(uiDir, path.resolve(input)))
  .filter((file) => !entryFiles.has(file))
  .sort();
writeFileSync(path.join(outDir, 'bundled.txt'), inlined.map((f) => f + '\n').join(''));
