// Records for the timeline's tests: an event with its defaults and a binder document.
import type { Doc } from '../app/documents';
import type { TimelineEvent } from './records';

export const testEvent = (id: string, key: number, more: Partial<TimelineEvent> = {}): TimelineEvent => ({
  id,
  title: id,
  description: '',
  story_date_label: '',
  story_sort_key: key,
  plotline_id: null,
  document_id: null,
  created_at: '',
  updated_at: '',
  end_sort_key: null,
  linked_entry_ids: '[]',
  ...more,
});

export const testDoc = (id: string, parent: string | null, type: string, position: number, name = id, more: Partial<Doc> = {}): Doc =>
  ({ id, parent_id: parent, doc_type: type, position, name, ...more }) as Doc;
