// The baseline of bench_citations: plain Node running the CSL processor with an engine built once,
// on the same items and citations. Renders `warm` times untimed, then prints the median
// milliseconds of `runs` full renders.
//
// Usage: node bench_citations_node.mjs <engine folder> <style> <locale> <plan.json> <runs> [warm]
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const [engineDir, stylePath, localePath, planPath, runsText, warmText] = process.argv.slice(2);
const CSL = createRequire(path.join(engineDir, 'host.mjs'))('citeproc');
const styleText = fs.readFileSync(stylePath, 'utf8');
const localeText = fs.readFileSync(localePath, 'utf8');
const plan = JSON.parse(fs.readFileSync(planPath, 'utf8'));
const items = new Map(plan.items.map((item) => [item.id, item]));
const sys = { retrieveLocale: () => localeText, retrieveItem: (id) => items.get(id) };
const engine = new CSL.Engine(sys, styleText, 'en-US', true);
engine.opt.development_extensions.wrap_url_and_doi = true;

const citations = plan.citations.map((c, index) => ({
  citationID: `c${index}`,
  citationItems: [c.locator ? { id: c.id, locator: c.locator, label: 'page' } : { id: c.id }],
  properties: { noteIndex: c.note ?? 0 },
}));
const times = [];
const warm = Number(warmText ?? 0);
for (let i = 0; i < warm + Number(runsText); i++) {
  const start = process.hrtime.bigint();
  engine.rebuildProcessorState(citations, 'html', plan.uncited);
  engine.setOutputFormat('html');
  engine.makeBibliography();
  if (i >= warm) times.push(Number(process.hrtime.bigint() - start) / 1e6);
}
times.sort((a, b) => a - b);
process.stdout.write(`${times[Math.floor(times.length / 2)]}\n`);
