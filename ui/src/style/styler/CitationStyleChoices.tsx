// The citation style of the book's design, with the bibliography's title. The custom choice asks
// for a CSL file and keeps its path only once the back end has read a style title from it;
// otherwise the reason is shown and the setting stays as it was.
import { useState } from 'react';
import { CITATION_STYLES, defaultBibliographyTitle } from '../citationStyles';
import { styleCommands } from '../commands';
import type { CitationsConfig } from '../styleConfig';

export interface CitationStyleChoicesProps {
  value: CitationsConfig;
  onChange: (next: CitationsConfig) => void;
}

export function CitationStyleChoices({ value, onChange }: CitationStyleChoicesProps) {
  const [notice, setNotice] = useState('');
  const [customTitle, setCustomTitle] = useState('');

  const pickCustom = async () => {
    setNotice('');
    const path = await styleCommands.pickCslFile();
    if (!path) return;
    try {
      setCustomTitle(await styleCommands.validateCslFile(path));
      onChange({ ...value, style: 'custom', custom_csl_path: path });
    } catch (error) {
      setNotice(String(error));
    }
  };

  const choose = (style: string) => {
    if (style === 'custom') return void pickCustom();
    setNotice('');
    onChange({ ...value, style });
  };

  return (
    <div className="citation-style-choices">
      <div role="radiogroup" aria-label="Citation style">
        {CITATION_STYLES.map((choice) => (
          <label key={choice.value} className={`citation-style-choice${value.style === choice.value ? ' selected' : ''}`} data-style={choice.value}>
            <input type="radio" name="citation-style" checked={value.style === choice.value} onChange={() => choose(choice.value)} onClick={() => choice.value === 'custom' && value.style === 'custom' && void pickCustom()} />
            <span className="citation-style-label">{choice.label}</span>
            <span className="citation-style-hint">{choice.hint}</span>
            {choice.value === 'custom' && value.style === 'custom' && value.custom_csl_path && (
              <span className="citation-style-path">{customTitle ? `${customTitle} — ${value.custom_csl_path}` : value.custom_csl_path}</span>
            )}
          </label>
        ))}
      </div>
      {notice && <p className="citation-style-notice">{notice}</p>}
      <label className="citation-bibliography-title">
        <span>Bibliography title</span>
        <input
          type="text"
          value={value.bibliography_title}
          placeholder={defaultBibliographyTitle(value.style)}
          onChange={(e) => onChange({ ...value, bibliography_title: e.target.value })}
        />
      </label>
    </div>
  );
}
