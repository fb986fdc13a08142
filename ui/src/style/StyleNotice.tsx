// The lasting notice shown while the open book's design cannot be saved, because this version
// could not read the design stored in it.
import { styleState } from './styleStore';
import './style.css';

export const STYLE_NOT_SAVED_NOTICE = "This book's design could not be read by this version, so changes here are not saved.";

export function StyleNotice() {
  const refused = styleState((s) => s.loaded && s.loadFailed);
  if (!refused) return null;
  return (
    <div className="style-notice" role="alert">
      {STYLE_NOT_SAVED_NOTICE}
    </div>
  );
}
