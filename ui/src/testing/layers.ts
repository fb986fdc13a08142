// The direction of imports between the folders of src/: read from the source, checked by
// src/layers.test.ts. The top (`workspace/` and the entry files at the root of src/) may import every
// folder and nothing imports it; `app/` is the base and imports no other folder; between the
// folders in the middle the imports form no cycle, so no two folders import each other.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';

export const TOP = new Set(['(entry)', 'workspace']);
export const BASE = 'app';

// One import that crosses from a file of one folder into another folder.
export interface CrossImport {
  from: string;
  to: string;
  file: string;
  specifier: string;
}

const IMPORT = /\b(?:import|export)\s+(?:type\s+)?(?:[\w*{}\s,]+?\s+from\s+)?['"]([^'"]+)['"]|\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)/g;

// The folder a file of src/ belongs to: its first path segment, or "(entry)" for the files at the
// root.
export function folderOf(srcRoot: string, file: string): string {
  const parts = relative(srcRoot, file).split(sep);
  return parts.length > 1 ? parts[0] : '(entry)';
}

// Test files, the tests' folders and the shared test helpers take part in no layer.
function isTestCode(srcRoot: string, file: string): boolean {
  const parts = relative(srcRoot, file).split(sep);
  return /\.test\.tsx?$/.test(file) || parts[0] === 'testing' || parts.includes('tests');
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

// The relative import specifiers of a module's text (static, re-exports, side-effect and dynamic).
export function importSpecifiers(text: string): string[] {
  return [...text.matchAll(IMPORT)].map((match) => match[1] ?? match[2]).filter((specifier) => specifier.startsWith('.'));
}

// Every import of the application's code under `srcRoot` that crosses from one folder to another.
export function crossImports(srcRoot: string): CrossImport[] {
  const root = resolve(srcRoot);
  const found: CrossImport[] = [];
  for (const file of sourceFiles(root)) {
    if (isTestCode(root, file)) continue;
    const from = folderOf(root, file);
    for (const specifier of importSpecifiers(readFileSync(file, 'utf8'))) {
      const target = resolve(dirname(file), specifier);
      if (!target.startsWith(root + sep)) continue;
      const to = folderOf(root, target);
      if (to !== from) found.push({ from, to, file: relative(root, file), specifier });
    }
  }
  return found;
}

// What breaks the layering, one sentence per offending import: an import of the top from below,
// an import from the base upwards, and every import on a cycle between folders.
export function layerFaults(imports: CrossImport[]): string[] {
  const faults: string[] = [];
  const edges = new Map<string, Set<string>>();
  for (const imp of imports) {
    if (TOP.has(imp.to) && !TOP.has(imp.from)) faults.push(`${imp.file} imports the top folder: ${imp.specifier}`);
    else if (imp.from === BASE) faults.push(`${imp.file} in the base imports ${imp.to}/: ${imp.specifier}`);
    if (!edges.has(imp.from)) edges.set(imp.from, new Set());
    edges.get(imp.from)!.add(imp.to);
  }
  // An edge lies on a cycle when its target reaches its source again.
  const reaches = (start: string, goal: string): boolean => {
    const seen = new Set<string>();
    const stack = [start];
    while (stack.length) {
      const folder = stack.pop()!;
      if (folder === goal) return true;
      if (seen.has(folder)) continue;
      seen.add(folder);
      stack.push(...(edges.get(folder) ?? []));
    }
    return false;
  };
  for (const imp of imports) {
    if (reaches(imp.to, imp.from)) faults.push(`${imp.file} imports ${imp.to}/, which leads back to ${imp.from}/: ${imp.specifier}`);
  }
  return faults;
}
