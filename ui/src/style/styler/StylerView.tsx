// The styler: the whole book design of the open book in one view. A header with the presets and
// the ways out (Done keeps every change, Cancel puts back the design as it was on opening), the
// list of panels, the open panel's settings and a preview of the pages they make. Undo and redo
// walk the design's changes with the editor's keys.
import { useEffect, useState } from 'react';
import { getProjectDisplayTitle } from '../../app/appState';
import { styleState } from '../styleStore';
import { ConfirmDialog } from './controls/Dialog';
import { historyKey, redoDesign, startDesignHistory, stopDesignHistory, undoDesign } from './designHistory';
import { PanelView } from './controls/PanelView';
import { PANEL_GROUPS, PANELS } from './panels';
import { cancelStyler, closeStyler, endStylerSession, openStylerSession, resetAllStyles } from './stylerSession';
import { PresetPicker } from './PresetPicker';
import { StylerPreview } from './StylerPreview';
import './styler.css';

export const RESET_QUESTION = 'Reset all styles to defaults?';

// The panel to open with: the one the styler was asked to open at, else the first.
function firstPanel(): string {
  const { openAt } = styleState.getState();
  return PANELS.find((p) => p.id === openAt)?.id ?? PANELS[0].id;
}

function SaveState() {
  const saving = styleState((s) => s.saving);
  const refused = styleState((s) => s.loaded && s.loadFailed);
  const text = refused ? 'Changes not saved' : saving ? 'Saving…' : 'All changes saved';
  return (
    <span className={`styler-save-state${refused ? ' refused' : ''}`} role="status">
      {text}
    </span>
  );
}

export function StylerView() {
  const config = styleState((s) => s.config);
  const [ready, setReady] = useState(false);
  const [panelId, setPanelId] = useState(firstPanel);
  const [confirmReset, setConfirmReset] = useState(false);

  useEffect(() => {
    let live = true;
    styleState.setState({ openAt: null });
    void openStylerSession().then(() => {
      if (!live) return;
      startDesignHistory();
      setReady(true);
    });
    const onKey = (event: KeyboardEvent) => {
      const which = historyKey(event);
      if (!which) return;
      event.preventDefault();
      if (which === 'undo') undoDesign();
      else redoDesign();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      live = false;
      window.removeEventListener('keydown', onKey);
      stopDesignHistory();
      void endStylerSession();
    };
  }, []);

  const panel = PANELS.find((p) => p.id === panelId) ?? PANELS[0];
  const metadata = config.book_metadata;
  const book = {
    title: metadata.title.trim() || getProjectDisplayTitle() || 'Untitled',
    author: metadata.author.trim() || 'The Author',
    chapter: 'The Lamplighter',
  };

  return (
    <div className="styler" data-ready={ready ? 'true' : 'false'} data-tour="styler">
      <header className="styler-bar">
        <div className="styler-bar-title">
          <h2>Book Design</h2>
          <SaveState />
        </div>
        <PresetPicker />
        <div className="styler-bar-actions">
          <button type="button" className="styler-button quiet" onClick={() => setConfirmReset(true)}>
            Reset…
          </button>
          <button type="button" className="styler-button" onClick={cancelStyler}>
            Cancel
          </button>
          <button type="button" className="styler-button primary" onClick={closeStyler}>
            Done
          </button>
        </div>
      </header>
      <div className="styler-body">
        <nav className="styler-nav" aria-label="Design panels">
          {PANEL_GROUPS.map((group) => (
            <div className="styler-nav-group" key={group.title}>
              <h3>{group.title}</h3>
              <ul>
                {group.panels.map((p) => (
                  <li key={p.id}>
                    <button
                      type="button"
                      aria-current={p.id === panel.id ? 'page' : undefined}
                      className={p.id === panel.id ? 'active' : undefined}
                      onClick={() => setPanelId(p.id)}
                    >
                      {p.title}
                    </button>
                  </li>
                ))}
              </ul>
            </div>
          ))}
        </nav>
        <div className="styler-settings">{ready ? <PanelView key={panel.id} panel={panel} config={config} /> : <p className="styler-loading">Loading the book’s design…</p>}</div>
        {/* A stop of its own, so that its pages scroll by keyboard. */}
        <div className="styler-preview-pane" tabIndex={0} role="region" aria-label="Preview">
          <StylerPreview config={config} book={book} />
        </div>
      </div>
      {confirmReset && (
        <ConfirmDialog
          title={RESET_QUESTION}
          action="Reset"
          onCancel={() => setConfirmReset(false)}
          onConfirm={() => {
            setConfirmReset(false);
            resetAllStyles();
          }}
        >
          <p>Every setting of the book’s design goes back to Tavlen’s defaults. Cancel in the header still brings back the design as it was when you opened it.</p>
        </ConfirmDialog>
      )}
    </div>
  );
}
