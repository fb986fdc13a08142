// The project's title above the binder, renamed in place.
import { useState } from 'react';
import { binderCommands } from '../commands';
import { appState, showToast } from '../../app/appState';

export function ProjectTitle({ title }: { title: string }) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(title);
  const save = async () => {
    setEditing(false);
    const trimmed = text.trim();
    if (!trimmed || trimmed === title) return;
    try {
      await binderCommands.setProjectTitle(trimmed);
      appState.setState({ storedProjectTitle: trimmed });
    } catch (error) {
      showToast(String(error));
    }
  };
  if (editing) {
    return (
      <input
        className="binder-title-input"
        autoFocus
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={() => void save()}
        onKeyDown={(e) => {
          if (e.key === 'Enter') void save();
          if (e.key === 'Escape') setEditing(false);
        }}
      />
    );
  }
  return (
    <div
      className="binder-title"
      tabIndex={0}
      onDoubleClick={() => {
        setText(title);
        setEditing(true);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          setText(title);
          setEditing(true);
        }
      }}
    >
      {title}
    </div>
  );
}
