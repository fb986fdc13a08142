// Every test file's spell checker reads the staged dictionaries instead of fetching them. The
// module is imported only once the test file has been, so that the file's own mocks of the
// settings (which the module reads) are the ones it gets.
import { beforeAll } from 'vitest';

beforeAll(async () => {
  const [{ resetSpelling }, { testSpellingSources }] = await Promise.all([
    import('../spelling/spellcheck'),
    import('./spellingSources'),
  ]);
  resetSpelling(testSpellingSources());
});
