// Steps the timeline's end-to-end tests share: opening the view from the View menu and the command
// that makes an event.

export async function openTimeline(app, ready = '.timeline-view:not(.timeline-loading)') {
  await app.chooseFromMenuBar('View', 'Down', 'Down', 'Down', 'Down', 'Down', 'Return');
  await app.query(ready);
}

export const event = (title, key, more = {}) => ({
  cmd: 'create_timeline_event',
  args: { title, description: '', storyDateLabel: '', storySortKey: key, plotlineId: null, documentId: null, endSortKey: null, linkedEntryIds: '[]', ...more },
});
