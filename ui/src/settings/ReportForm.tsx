// `ReportForm`: the bug and feature report form of the settings dialog's Report tab.
import { useEffect, useState, type ClipboardEvent } from 'react';
import { errorText } from './errorText';
import {
  buildReport,
  DESCRIPTION_LIMIT,
  NO_SERVICE_MESSAGE,
  recordReportSent,
  REPORT_SERVICE_URL,
  rememberedEmail,
  reportsSentThisWeek,
  sendReport,
  TITLE_LIMIT,
  WEEKLY_LIMIT,
  type ReportType,
} from './report';

type Status = 'idle' | 'sending' | 'success' | 'error';
interface Attachment {
  name: string;
  dataUrl: string;
}

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

export function ReportForm({
  onClose,
  onDraftChange,
}: {
  onClose: () => void;
  // Told whether the form holds an unsent report with a title or description.
  onDraftChange: (hasDraft: boolean) => void;
}) {
  const [type, setType] = useState<ReportType>('bug');
  const [title, setTitle] = useState('');
  const [email, setEmail] = useState(() => rememberedEmail());
  const [description, setDescription] = useState('');
  const [attachments, setAttachments] = useState<Attachment[]>([]);
  const [status, setStatus] = useState<Status>('idle');
  const [error, setError] = useState('');
  const [sent, setSent] = useState(() => reportsSentThisWeek(Date.now()));

  const hasDraft = status !== 'success' && (title.trim() !== '' || description.trim() !== '');
  useEffect(() => onDraftChange(hasDraft), [hasDraft, onDraftChange]);

  const sending = status === 'sending';
  const atLimit = sent >= WEEKLY_LIMIT;
  const remaining = WEEKLY_LIMIT - sent;

  const paste = async (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const files = [...event.clipboardData.items]
      .filter((item) => item.type.startsWith('image/'))
      .map((item) => item.getAsFile())
      .filter((file): file is File => file !== null);
    if (files.length === 0) return;
    event.preventDefault();
    for (const file of files) {
      try {
        const dataUrl = await readAsDataUrl(file);
        setAttachments((list) => [...list, { name: file.name || `screenshot-${list.length + 1}.png`, dataUrl }]);
      } catch (e) {
        setError(errorText(e));
      }
    }
  };

  const send = async () => {
    setStatus('sending');
    setError('');
    const report = buildReport({ type, title, email, description, attachments });
    try {
      await sendReport(report);
    } catch (e) {
      setStatus('error');
      setError(errorText(e) || 'Something went wrong.');
      return;
    }
    const now = Date.now();
    recordReportSent(now, report.email);
    setSent(reportsSentThisWeek(now));
    setStatus('success');
  };

  if (status === 'success') {
    return (
      <div className="report-sent">
        <p className="report-sent-title">Report sent. Thank you!</p>
        <p className="settings-hint">We'll follow up via email if you provided one.</p>
        <button
          type="button"
          className="settings-button"
          onClick={() => {
            setTitle('');
            setDescription('');
            setAttachments([]);
            setType('bug');
            setError('');
            setStatus('idle');
          }}
        >
          Send another
        </button>
      </div>
    );
  }

  const length = description.length;
  return (
    <form className="report-form" onSubmit={(e) => e.preventDefault()}>
      <label className="settings-row">
        <span className="settings-row-label">Type</span>
        <select value={type} onChange={(e) => setType(e.target.value as ReportType)}>
          <option value="bug">Bug report</option>
          <option value="feature">Feature request</option>
        </select>
      </label>
      <label className="report-field">
        <span className="settings-row-label">
          Title <span className="settings-hint">optional · helps us triage faster</span>
        </span>
        <input
          type="text"
          maxLength={TITLE_LIMIT}
          disabled={sending}
          placeholder={type === 'bug' ? 'Short summary of the bug' : 'Short summary of the idea'}
          value={title}
          onChange={(e) => setTitle(e.target.value)}
        />
      </label>
      <label className="report-field">
        <span className="settings-row-label">
          Your email <span className="settings-hint">optional · for follow-up, remembered next time</span>
        </span>
        <input type="email" disabled={sending} placeholder="you@example.com" value={email} onChange={(e) => setEmail(e.target.value)} />
      </label>
      <label className="report-field">
        <span className="settings-row-label">
          Description <span className="settings-hint">required · paste a screenshot to attach it</span>
        </span>
        <textarea
          rows={5}
          maxLength={DESCRIPTION_LIMIT}
          disabled={sending}
          placeholder={type === 'bug' ? 'What happened? Steps to reproduce…' : 'What would you like to see added or changed?'}
          value={description}
          onChange={(e) => setDescription(e.target.value)}
          onPaste={paste}
        />
      </label>
      {length > 2000 && (
        <p className={`report-count${length > 3600 ? ' near-limit' : ''}`}>
          {length.toLocaleString()} / {DESCRIPTION_LIMIT.toLocaleString()}
        </p>
      )}
      {length > 3600 && (
        <p className="settings-hint">
          Approaching the {DESCRIPTION_LIMIT.toLocaleString()}-character limit. Send what matters most, and mention that
          there is more.
        </p>
      )}
      {attachments.length > 0 && (
        <div className="report-attachments">
          {attachments.map((a, i) => (
            <span key={i} className="report-attachment">
              <img src={a.dataUrl} alt={a.name} />
              <button type="button" title="Remove" onClick={() => setAttachments((list) => list.filter((_, j) => j !== i))}>
                ×
              </button>
            </span>
          ))}
        </div>
      )}
      {status === 'error' && error && (
        <p className="settings-error" role="alert">
          {error}
        </p>
      )}
      <footer className="report-footer">
        <span className="settings-hint">
          {!REPORT_SERVICE_URL
            ? NO_SERVICE_MESSAGE
            : atLimit
            ? 'Limit reached. Try again next week.'
            : remaining <= 2
              ? `${remaining} of ${WEEKLY_LIMIT} remaining this week.`
              : 'Reports go directly to the Tavlen team.'}
        </span>
        <button type="button" className="settings-button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="settings-button primary" disabled={!description.trim() || sending || atLimit} onClick={send}>
          {sending ? 'Sending…' : 'Send'}
        </button>
      </footer>
    </form>
  );
}
