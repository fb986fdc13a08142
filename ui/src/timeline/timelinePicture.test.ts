// The timeline's picture and outline: the SVG text of a small two-lane picture, the room and
// cutting of titles, the picture's ruler ticks, the outline's fields and the export's file name.
import { describe, expect, it } from 'vitest';
import type { Lane } from './lanes';
import type { TimelineEvent } from './records';
import { CALENDAR_OFF, type TimelineCalendar } from './storyCalendar';
import { testEvent } from './testRecords';
import { cutText, exportBaseName, pictureSubtitle, pictureTicks, timelineOutline, timelineSvg, titleRoom, type TimelinePicture } from './timelinePicture';

const picture: TimelinePicture = {
  title: 'Acts: I/II',
  subtitle: 'Plotline: A & B',
  laneHeaderWidth: 100,
  trackWidth: 200,
  periodRows: 1,
  rowHeight: 34,
  ticks: [
    { x: 10, label: 'Day 0' },
    { x: 60.456, label: 'Day 5' },
  ],
  markers: [
    { label: 'War', labelX: 50, row: 0, startX: 20, width: 60, color: '#d4a853' },
    { label: 'Peace', labelX: 150, row: 0, startX: 150, width: null, color: '#5a8c6e' },
  ],
  lanes: [
    {
      name: 'Main',
      color: '#5a8c6e',
      height: 60,
      items: [
        { title: 'Ball', x: 30, row: 0, barWidth: null },
        { title: "Anne's <last> day", x: 90, row: 0, barWidth: 40 },
      ],
      gaps: [{ row: 0, x: 60, text: '+3 days' }],
    },
    { name: 'A very long lane name indeed', color: '#c9566b', height: 60, items: [], gaps: [] },
  ],
  theme: { background: '#111', text: '#eee', muted: '#aaa', faint: '#777', border: '#444', gridline: '#222' },
};

const EXPECTED = `<svg xmlns="http://www.w3.org/2000/svg" width="340" height="292" viewBox="0 0 340 292" font-family="Inter, Segoe UI, Helvetica, Arial, sans-serif">
<rect x="0" y="0" width="340" height="292" fill="#111"/>
<text x="20" y="24" font-size="17" font-weight="700" fill="#eee">Acts: I/II</text>
<text x="20" y="40" font-size="11" fill="#aaa">Plotline: A &amp; B</text>
<rect x="140" y="84" width="60" height="4" fill="#d4a853" opacity="0.55"/>
<text x="170" y="68" font-size="11" font-weight="600" fill="#d4a853" text-anchor="middle">War</text>
<text x="270" y="68" font-size="11" font-weight="600" fill="#5a8c6e" text-anchor="middle">Peace</text>
<line x1="130" y1="107" x2="130" y2="115" stroke="#444" stroke-width="1"/>
<text x="180.46" y="101" font-size="11" font-weight="600" fill="#aaa" text-anchor="middle">Day 5</text>
<line x1="180.46" y1="107" x2="180.46" y2="115" stroke="#444" stroke-width="1"/>
<line x1="130" y1="132" x2="130" y2="192" stroke="#222" stroke-width="1"/>
<line x1="180.46" y1="132" x2="180.46" y2="192" stroke="#222" stroke-width="1"/>
<rect x="140" y="132" width="60" height="60" fill="#d4a853" opacity="0.07"/>
<line x1="20" y1="132" x2="320" y2="132" stroke="#444" stroke-width="1"/>
<circle cx="28" cy="150" r="5" fill="#5a8c6e"/>
<text x="40" y="154" font-size="12" font-weight="700" fill="#eee">Main</text>
<line x1="120" y1="161" x2="320" y2="161" stroke="#444" stroke-width="1" opacity="0.6"/>
<text x="180" y="140" font-size="9.5" fill="#777" text-anchor="middle">+3 days</text>
<circle cx="150" cy="150" r="5.5" fill="#5a8c6e"/>
<text x="159" y="154" font-size="11" fill="#eee">Ball</text>
<rect x="210" y="145" width="40" height="10" rx="5" fill="#5a8c6e"/>
<text x="219" y="154" font-size="11" fill="#eee">Anne&apos;s &lt;last&gt; day</text>
<line x1="130" y1="192" x2="130" y2="252" stroke="#222" stroke-width="1"/>
<line x1="180.46" y1="192" x2="180.46" y2="252" stroke="#222" stroke-width="1"/>
<rect x="140" y="192" width="60" height="60" fill="#d4a853" opacity="0.07"/>
<line x1="20" y1="192" x2="320" y2="192" stroke="#444" stroke-width="1"/>
<circle cx="28" cy="210" r="5" fill="#c9566b"/>
<text x="40" y="214" font-size="12" font-weight="700" fill="#eee">A very lon…</text>
<line x1="120" y1="221" x2="320" y2="221" stroke="#444" stroke-width="1" opacity="0.6"/>
<line x1="20" y1="252" x2="320" y2="252" stroke="#444" stroke-width="1"/>
</svg>`;

describe('the picture', () => {
  it('writes a two-lane picture: rounded numbers, escaped texts, an unlabelled tick below 16, a cut lane name', () => {
    expect(timelineSvg(picture)).toBe(EXPECTED);
  });

  it('ends a ruler label that would run past the right edge at the edge', () => {
    const svg = timelineSvg({ ...picture, ticks: [{ x: 150, label: 'Day 9' }, { x: 200, label: '23 Dec 2020' }] });
    expect(svg).toContain('<text x="270" y="101" font-size="11" font-weight="600" fill="#aaa" text-anchor="middle">Day 9</text>');
    expect(svg).toContain('<text x="334" y="101" font-size="11" font-weight="600" fill="#aaa" text-anchor="end">23 Dec 2020</text>');
  });

  it.each([
    ['20 px apart: no title', 20, null, 0],
    ['60 px apart: 46 px', 60, null, 46],
    ['after a bar', 80, 10, 56],
    ['far apart: at most 200', 500, null, 200],
  ])('title room %s', (_name, next, bar, room) => {
    const items = [
      { x: 0, row: 0, barWidth: bar as number | null },
      { x: next as number, row: 0, barWidth: null },
      { x: 5, row: 1, barWidth: null },
    ];
    expect(titleRoom(items[0], items)).toBe(room);
  });

  it('cuts titles to their room', () => {
    expect(cutText('Wedding', 46, 6.2)).toBe('Wedding');
    expect(cutText('Weddings', 46, 6.2)).toBe('Weddin…');
    expect([cutText('Ball', 0, 6.2), cutText('Ball', 12, 6.2), titleRoom({ x: 0, row: 0, barWidth: null }, [])]).toEqual(['', '', 200]);
  });

  it('ticks every 90 px at least, dated by the calendar, at most 800', () => {
    const range = { min: -1, max: 21 };
    expect(pictureTicks(range, 24, CALENDAR_OFF, '').map((t) => t.label)).toEqual(['Day 0', 'Day 5', 'Day 10', 'Day 15', 'Day 20']);
    const cal: TimelineCalendar = { enabled: true, epoch_date: '1874-01-01', days_per_unit: 1, date_field_id: null };
    expect(pictureTicks({ min: 0, max: 60 }, 2, cal, 'Day').map((t) => t.label)).toEqual(['Jan 1874', 'Feb 1874']);
    expect(pictureTicks({ min: 0, max: 1e9 }, 0.02, CALENDAR_OFF, 'Day')).toHaveLength(800);
  });
});

describe('the outline and the file name', () => {
  const ev = (id: string, more: Partial<TimelineEvent>) => testEvent(id, 3, more);
  it('writes every lane with its events: date label or date line, place, people with ages, notes', () => {
    const lanes = [
      { id: 'p', name: 'Main', color: '#000', kind: 'none', events: [ev('Ball', { story_date_label: 'Spring', description: 'A dance', document_id: 'd' }), ev('Siege', { end_sort_key: 7 })] },
    ] as Lane[];
    const details = {
      people: (e: TimelineEvent) =>
        e.title === 'Ball'
          ? [
              { id: 'a', name: 'Ann', portrait: null, colour: '#000', age: '34' },
              { id: 'b', name: 'Bo', portrait: null, colour: '#000', age: null },
            ]
          : [],
      place: (e: TimelineEvent) => (e.document_id ? 'Chapter 1 · Arrival' : null),
    };
    const outline = timelineOutline(lanes, details, { title: 'Acts', subtitle: '', unitLabel: 'Day', calendar: CALENDAR_OFF });
    expect(outline).toEqual({
      title: 'Acts',
      subtitle: '',
      plotlines: [
        {
          name: 'Main',
          events: [
            { title: 'Ball', date: 'Spring', gap: '', document: 'Chapter 1 · Arrival', characters: 'Ann (34), Bo', notes: 'A dance' },
            { title: 'Siege', date: 'Day 3 – Day 7', gap: '', document: '', characters: '', notes: '' },
          ],
        },
      ],
    });
  });

  it('names files after the title without the characters file names refuse', () => {
    expect(exportBaseName('Acts: I/II')).toBe('Acts- I-II Timeline');
    expect(exportBaseName('a\\b*c?d"e<f>g|h')).toBe('a-b-c-d-e-f-g-h Timeline');
    expect(exportBaseName(null)).toBe('Timeline Timeline');
    expect([pictureSubtitle('Main', null), pictureSubtitle('Main', 'Ann'), pictureSubtitle(null, null)]).toEqual(['Plotline: Main', 'Plotline: Main · With Ann', '']);
  });
});
