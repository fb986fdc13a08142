// Every test file's spell checker reads the staged dictionaries instead of fetching them.
import { resetSpelling } from '../spelling/spellcheck';
import { testSpellingSources } from './spellingSources';

resetSpelling(testSpellingSources());
