// Build tool: writes the open-source notices of everything the program carries, as the settings
// dialog shows them, from the packages of this build: the interface bundle's npm packages (the list
// Vite writes of the modules it bundled), the npm packages installed beside the engine host and
// the book fonts, and the Debian packages that own the libraries the executables link and the
// dictionaries and fonts they carry (their copyright files). Nothing here is kept by hand.
//
// Usage: node legal_notices.mjs <output.json> <section>...
//   --group <title>                     the group the following sections fill
//   --vite <dist> <folder>              the packages of the bundle that Vite built from <folder> into <dist>
//   --npm <folder>                      every package of <folder>/package-lock.json installed there
//   --debian-files <file>...            the Debian packages owning these files
//   --debian-linked <ELF file>...       the Debian packages owning the libraries these link (ldd)
//   --text <name> <licence> <link> <file>  one work committed to the source tree, its notice a file
// The output is written only when it changes, so the assets that carry it are packed again only then.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, realpathSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const licenceFile = /^(licen[cs]e|copying|ofl)/i;

function fail(message) {
  console.error(`legal_notices: ${message}`);
  process.exit(1);
}

function readJson(path) {
  try {
    return JSON.parse(readFileSync(path, 'utf8'));
  } catch (error) {
    fail(`cannot read ${path}: ${error.message}`);
  }
}

// A package's web address: its homepage, else its repository as a browser address, else its page
// on the registry.
function npmLink(pkg) {
  if (typeof pkg.homepage === 'string' && /^https?:\/\//.test(pkg.homepage)) return pkg.homepage;
  let repo = typeof pkg.repository === 'string' ? pkg.repository : pkg.repository?.url;
  if (typeof repo === 'string') {
    repo = repo.replace(/^git\+/, '').replace(/^git:\/\//, 'https://').replace(/\.git$/, '');
    repo = repo.replace(/^(github|gitlab|bitbucket):/, (_, host) => `https://${host}.${host === 'bitbucket' ? 'org' : 'com'}/`);
    if (/^[\w.-]+\/[\w.-]+$/.test(repo)) repo = `https://github.com/${repo}`;
    repo = repo.replace(/^ssh:\/\/git@/, 'https://').replace(/^git@([^:]+):/, 'https://$1/');
    if (/^https?:\/\//.test(repo)) return repo;
  }
  return `https://www.npmjs.com/package/${pkg.name}`;
}

function npmLicence(pkg) {
  if (typeof pkg.license === 'string') return pkg.license;
  if (pkg.license?.type) return pkg.license.type;
  if (Array.isArray(pkg.licenses)) return pkg.licenses.map((l) => l.type ?? l).join(' OR ');
  return '';
}

// Every licence file at the package's root, each under its name when there are several (a font
// package carries one for its code and one for the font).
function npmNotice(folder) {
  const files = readdirSync(folder).filter((name) => licenceFile.test(name)).sort();
  const texts = files.map((name) => readFileSync(join(folder, name), 'utf8').trim());
  if (texts.length === 1) return texts[0];
  return files.map((name, i) => `${name}\n\n${texts[i]}`).join('\n\n');
}

function npmEntry(folder) {
  const pkg = readJson(join(folder, 'package.json'));
  const licence = npmLicence(pkg);
  if (!licence && !npmNotice(folder)) fail(`${pkg.name} names no licence`);
  // A package without a licence file has its licence field and author for a notice.
  const author = typeof pkg.author === 'string' ? pkg.author : pkg.author?.name;
  const notice = npmNotice(folder) || `${pkg.name} is licensed under ${licence}${author ? ` by ${author}` : ''}.`;
  return { name: pkg.name, version: pkg.version ?? '', licence: licence || 'See the notice', notice, link: npmLink(pkg) };
}

// A file's package: the folder after its last "node_modules/" (two for a scoped name).
function packageOf(path) {
  const at = path.lastIndexOf('node_modules/');
  if (at < 0) return null;
  const parts = path.slice(at + 'node_modules/'.length).split('/');
  return parts[0].startsWith('@') ? `${parts[0]}/${parts[1]}` : parts[0];
}

// The bundle's packages: those whose modules Vite bundled (its licence list) and those whose files
// it carries as assets (fonts, workers: its manifest), each read from its installed package.json.
function viteEntries(dist, root) {
  const bundled = new Map(readJson(join(dist, 'licences.json')).map((item) => [item.name, item.version]));
  for (const source of Object.keys(readJson(join(dist, '.vite', 'manifest.json')))) {
    const name = packageOf(source);
    if (name && !bundled.has(name)) bundled.set(name, null);
  }
  // Where npm installed each version: a package may sit in several versions, nested in another's
  // folder.
  const installed = Object.entries(readJson(join(root, 'package-lock.json')).packages);
  return [...bundled].map(([name, version]) => {
    const found = installed.find(([path, info]) => packageOf(path) === name && path.endsWith(name) && (!version || info.version === version));
    if (!found) fail(`${name} ${version ?? ''} is bundled but not in the lock file`);
    return npmEntry(join(root, found[0]));
  });
}

// Every package of the lock file that npm installed (optional packages of other platforms are not).
function npmEntries(folder) {
  const lock = readJson(join(folder, 'package-lock.json'));
  return Object.entries(lock.packages)
    .filter(([path, info]) => path !== '' && !info.dev && existsSync(join(folder, path, 'package.json')))
    .map(([path]) => npmEntry(join(folder, path)));
}

// Debian 12 merges /lib into /usr/lib, and dpkg knows each file under the one name its package
// gave it.
function pathForms(path) {
  const forms = new Set([path]);
  try {
    forms.add(realpathSync(path));
  } catch {
    fail(`${path} does not exist`);
  }
  for (const form of [...forms]) {
    forms.add(form.startsWith('/usr/') ? form.slice(4) : `/usr${form}`);
  }
  return [...forms];
}

function owningPackages(paths) {
  const forms = paths.map(pathForms);
  let output = '';
  try {
    output = execFileSync('dpkg-query', ['-S', ...forms.flat()], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch (error) {
    output = error.stdout ?? ''; // some forms of each path are unknown to dpkg
  }
  const owners = new Map();
  for (const line of output.split('\n')) {
    const match = /^([^/]+): (\/.*)$/.exec(line);
    if (!match || match[1].startsWith('diversion by')) continue;
    owners.set(match[2], match[1].split(', ').map((name) => name.replace(/:.*$/, '')));
  }
  const packages = new Set();
  paths.forEach((path, i) => {
    const found = forms[i].map((form) => owners.get(form)).find(Boolean);
    if (!found) fail(`no Debian package owns ${path}`);
    found.forEach((name) => packages.add(name));
  });
  return [...packages];
}

function linkedLibraries(files) {
  const libraries = new Set();
  for (const file of files) {
    const output = execFileSync('ldd', [file], { encoding: 'utf8' });
    for (const line of output.split('\n')) {
      const match = /(?:=>\s*)?(\/\S+)\s+\(0x/.exec(line);
      if (match) libraries.add(match[1]);
      else if (/not found/.test(line)) fail(`${file} links a library that is not installed: ${line.trim()}`);
    }
  }
  return [...libraries];
}

// The licences a copyright file names: the License fields of a machine-readable one, else the
// common licences it refers to.
function debianLicence(text) {
  const names = new Set();
  if (/^Format:/m.test(text)) {
    for (const match of text.matchAll(/^License:[ \t]*(.+)$/gm)) names.add(match[1].trim());
  }
  for (const match of text.matchAll(/\/usr\/share\/common-licenses\/([A-Za-z0-9.+-]+)/g)) {
    names.add(match[1].replace(/[.,]$/, ''));
  }
  // The X Window System's libraries carry the MIT licence's permission notice without naming it.
  if (!names.size && /Permission is hereby granted, free of charge/.test(text)) names.add('MIT');
  return [...names].join(', ') || 'See the notice';
}

function debianEntries(packages) {
  const fields = execFileSync('dpkg-query', ['-W', '-f', '${Package}\t${Version}\t${Homepage}\t${source:Package}\n', ...packages], {
    encoding: 'utf8',
  });
  const known = new Map(fields.trim().split('\n').map((line) => {
    const [name, version, homepage, source] = line.split('\t');
    return [name, { version, homepage, source }];
  }));
  return packages.map((name) => {
    const info = known.get(name);
    if (!info) fail(`dpkg does not know ${name}`);
    const copyright = `/usr/share/doc/${name}/copyright`;
    if (!existsSync(copyright)) fail(`${name} has no ${copyright}`);
    const notice = readFileSync(copyright, 'utf8').trim();
    const link = /^https?:\/\//.test(info.homepage) ? info.homepage : `https://tracker.debian.org/pkg/${info.source || name}`;
    return { name, version: info.version, licence: debianLicence(notice), notice, link };
  });
}

function parse(args) {
  const sections = [];
  for (const arg of args) {
    if (arg.startsWith('--')) sections.push({ kind: arg.slice(2), values: [] });
    else if (sections.length) sections.at(-1).values.push(arg);
    else fail(`unexpected ${arg}`);
  }
  return sections;
}

const [output, ...rest] = process.argv.slice(2);
if (!output) fail('usage: legal_notices.mjs <output.json> <section>...');
const groups = [];
for (const { kind, values } of parse(rest)) {
  if (kind === 'group') {
    groups.push({ title: values.join(' '), entries: [] });
    continue;
  }
  if (!groups.length) fail(`--${kind} before any --group`);
  let entries;
  if (kind === 'vite') entries = viteEntries(values[0], values[1]);
  else if (kind === 'npm') entries = values.flatMap(npmEntries);
  else if (kind === 'debian-files') entries = debianEntries(owningPackages(values));
  else if (kind === 'debian-linked') entries = debianEntries(owningPackages(linkedLibraries(values)));
  else if (kind === 'text') {
    const [name, licence, link, file] = values;
    entries = [{ name, version: '', licence, notice: readFileSync(file, 'utf8').trim(), link }];
  } else fail(`unknown section --${kind}`);
  groups.at(-1).entries.push(...entries);
}
// Each work once in its group, in the order of its name.
for (const group of groups) {
  const byName = new Map(group.entries.map((entry) => [entry.name, entry]));
  group.entries = [...byName.values()].sort((a, b) => a.name.localeCompare(b.name, 'en'));
}
const text = `${JSON.stringify({ groups })}\n`;
if (!existsSync(output) || readFileSync(output, 'utf8') !== text) {
  writeFileSync(`${output}.tmp`, text);
  renameSync(`${output}.tmp`, output);
}
