// The session log: the recorded writing sessions, newest first, grouped by day, with what changed
// and how much of it was pasted. It reads the log only; it never shows prose.
import { Fragment, useEffect, useState } from 'react';
import { statsCommands, type WritingBurst } from './commands';
import { DatePicker } from './controls';
import { localDateStr } from './days';
import {
  MINUS,
  PAGE_SIZE,
  counts,
  groupSessions,
  longDay,
  longStart,
  placeName,
  startTime,
  summaryLine,
  totalsParts,
} from './sessionLogText';
import { flushAllWritingSessions } from './writingSessions';

const n = (v: number) => v.toLocaleString();

function SessionRow({ session, open, onToggle }: { session: WritingBurst; open: boolean; onToggle: () => void }) {
  const counted = counts(session);
  const place = placeName(session.place);
  return (
    <li className="session">
      <button type="button" className="session-row" aria-expanded={open} onClick={onToggle} data-testid="session-row">
        <span className="session-time">{startTime(session.at)}</span>
        <span className="session-doc">{session.doc_name || 'Untitled'}</span>
        {!counted && (
          <span className="session-place" title={`Written in ${place}, not the Draft, so not counted in the day's words`}>
            {place}
          </span>
        )}
        <span className="session-added">+{n(session.words_added)}</span>
        {session.words_removed > 0 && (
          <span className="session-removed">
            {MINUS}
            {n(session.words_removed)}
          </span>
        )}
        {session.pasted_words > 0 && (
          <span
            className="session-pasted"
            title={`${n(session.pasted_words)} of the ${n(session.words_added)} words added in this session were pasted, not typed`}
          >
            📋 {n(session.pasted_words)}
          </span>
        )}
        <span aria-hidden="true">{open ? '▾' : '▸'}</span>
      </button>
      {open && (
        <dl className="session-details">
          <dt>Words</dt>
          <dd>
            +{n(session.words_added)}
            {session.words_removed > 0 && ` ${MINUS}${n(session.words_removed)}`}
          </dd>
          <dt>Characters</dt>
          <dd>
            +{n(session.chars_added)}
            {session.chars_removed > 0 && ` ${MINUS}${n(session.chars_removed)}`}
          </dd>
          <dt>Pasted</dt>
          <dd>
            {session.pasted_words === 0 && session.pasted_chars === 0
              ? 'Nothing — all of it typed'
              : `${n(session.pasted_words)} words · ${n(session.pasted_chars)} characters`}
          </dd>
          {!counted && (
            <>
              <dt>Written in</dt>
              <dd>{place} · not counted in the day's words</dd>
            </>
          )}
          <dt>Started</dt>
          <dd title={session.at}>{longStart(session.at)}</dd>
          <p className="stats-note">
            This records how much changed and how it arrived, not the words themselves. Use a snapshot to keep a copy of the
            prose.
          </p>
        </dl>
      )}
    </li>
  );
}

export function SessionLog({ startDay, onBack }: { startDay: string | null; onBack: () => void }) {
  const [day, setDay] = useState<string | null>(startDay);
  const [sessions, setSessions] = useState<WritingBurst[]>([]);
  const [firstLoad, setFirstLoad] = useState(true);
  const [loadingMore, setLoadingMore] = useState(false);
  const [allLoaded, setAllLoaded] = useState(false);
  const [openId, setOpenId] = useState<number | null>(null);

  const load = async (fresh: boolean, offset: number, live: () => boolean) => {
    if (fresh) {
      setFirstLoad(true);
      setSessions([]);
      setAllLoaded(false);
      setOpenId(null);
    } else {
      setLoadingMore(true);
    }
    await flushAllWritingSessions();
    const rows = await statsCommands.listBursts(day, PAGE_SIZE + 1, fresh ? 0 : offset);
    if (!live()) return;
    const page = rows.slice(0, PAGE_SIZE);
    setSessions((before) => (fresh ? page : [...before, ...page]));
    setAllLoaded(rows.length <= PAGE_SIZE);
    setFirstLoad(false);
    setLoadingMore(false);
  };

  useEffect(() => {
    let live = true;
    void load(true, 0, () => live);
    return () => {
      live = false;
    };
  }, [day]);

  const groups = groupSessions(sessions, allLoaded);
  return (
    <div className="session-log" data-testid="session-log">
      <div className="session-log-head">
        <button type="button" onClick={onBack}>
          ← Back to stats
        </button>
        <DatePicker value={day} onChange={setDay} max={localDateStr(0)} clearable placeholder="All days" />
      </div>
      <h3>Session log</h3>
      <p className="stats-note">
        Every recorded writing session, newest first. A session closes after 45 seconds without typing, on switching document,
        or on closing the project, so a long sitting is one session and not many. Sessions are recorded from the version this
        shipped in onward; days written before it have their word totals but no sessions.
      </p>
      {firstLoad ? (
        <p>Reading the record…</p>
      ) : sessions.length === 0 ? (
        <p className="stats-empty">
          {day
            ? `No sessions recorded on ${longDay(day)}.`
            : 'Nothing recorded yet. Write for a while and your sessions will appear here.'}
        </p>
      ) : (
        <>
          {!day && <p className="session-summary">{summaryLine(sessions, allLoaded)}</p>}
          {groups.map((group) => {
            const totals = group.complete ? totalsParts(group.sessions) : null;
            return (
              <Fragment key={group.date}>
                <h4 className="session-day">{longDay(group.date)}</h4>
                {totals && (
                  <p className="session-totals">
                    {totals.text}
                    {totals.outside > 0 && (
                      <span title="Sessions written outside the Draft are listed but not counted">
                        {' '}
                        · {n(totals.outside)} outside the Draft
                      </span>
                    )}
                  </p>
                )}
                <ul className="session-list">
                  {group.sessions.map((session) => (
                    <SessionRow
                      key={session.id}
                      session={session}
                      open={openId === session.id}
                      onToggle={() => setOpenId(openId === session.id ? null : session.id)}
                    />
                  ))}
                </ul>
              </Fragment>
            );
          })}
          {!allLoaded && (
            <button type="button" disabled={loadingMore} onClick={() => void load(false, sessions.length, () => true)}>
              {loadingMore ? 'Loading…' : 'Load older sessions'}
            </button>
          )}
        </>
      )}
    </div>
  );
}
