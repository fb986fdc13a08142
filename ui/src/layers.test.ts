// The folders of src/ import one way: the top (`workspace/` and the entry files) above the
// subsystems, the base (`app/`) below them, and no two folders importing each other.
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { crossImports, importSpecifiers, layerFaults, type CrossImport } from './testing/layers';

const SRC = fileURLToPath(new URL('.', import.meta.url));

describe('the layers of the interface', () => {
  it('has no import of the top from below, none from the base upwards and no two-way import', () => {
    const imports = crossImports(SRC);
    expect(imports.length).toBeGreaterThan(0);
    expect(layerFaults(imports)).toEqual([]);
  });

  it('reads every form of import', () => {
    const text = [
      "import { a } from '../app/a';",
      "import type { B } from '../binder/b';",
      "import '../settings/look.css';",
      "export { c } from './c';",
      "export * from '../stats/d';",
      "const e = await import('../editor/e');",
      "import {\n  f,\n  type G,\n} from '../annotations/f';",
      "import React from 'react';",
    ].join('\n');
    expect(importSpecifiers(text)).toEqual([
      '../app/a',
      '../binder/b',
      '../settings/look.css',
      './c',
      '../stats/d',
      '../editor/e',
      '../annotations/f',
    ]);
  });

  const edge = (from: string, to: string): CrossImport => ({ from, to, file: `${from}/x.ts`, specifier: `../${to}/y` });

  it.each([
    ['a two-way import', [edge('binder', 'app'), edge('binder', 'editor'), edge('editor', 'binder')], 2],
    ['a cycle through three folders', [edge('binder', 'annotations'), edge('annotations', 'editor'), edge('editor', 'binder')], 3],
    ['an import of the top from below', [edge('workspace', 'binder'), edge('binder', 'workspace')], 3],
    ['an import of the entry from below', [edge('stats', '(entry)')], 1],
    ['an import from the base upwards', [edge('app', 'stats')], 1],
    ['imports one way only', [edge('(entry)', 'workspace'), edge('workspace', 'binder'), edge('binder', 'editor'), edge('editor', 'app')], 0],
  ])('finds %s', (_name, imports, faults) => {
    expect(layerFaults(imports)).toHaveLength(faults);
  });
});
