-- A project file of an older layout: tables and columns missing, an older counts table, the old
-- research tree not yet copied into the binder (user_version 0), and rows in each.
PRAGMA user_version = 0;

CREATE TABLE documents (
  id TEXT PRIMARY KEY, parent_id TEXT, name TEXT NOT NULL, content TEXT NOT NULL DEFAULT '',
  doc_type TEXT NOT NULL, position INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
INSERT INTO documents VALUES
  ('draft-1', NULL, 'Draft', '', 'system_folder', 0, '2023-01-01T10:00:00+00:00', '2023-01-01T10:00:00+00:00'),
  ('research-1', NULL, 'Research', '', 'system_folder', 2, '2023-01-01T10:00:00+00:00', '2023-01-01T10:00:00+00:00'),
  ('chap-1', 'draft-1', 'Chapter One', '{"type":"doc","content":[]}', 'chapter', 0,
   '2023-01-02T10:00:00+00:00', '2023-02-02T10:00:00+00:00');

CREATE TABLE labels (id TEXT PRIMARY KEY, name TEXT NOT NULL, color TEXT NOT NULL DEFAULT '#6b5d4f',
  position INTEGER NOT NULL DEFAULT 0);
INSERT INTO labels VALUES ('label-mine', 'Mine', '#123456', 0);

CREATE TABLE statuses (id TEXT PRIMARY KEY, name TEXT NOT NULL, position INTEGER NOT NULL DEFAULT 0);

CREATE TABLE research_items (id TEXT PRIMARY KEY, parent_id TEXT NOT NULL, name TEXT NOT NULL,
  file_path TEXT NOT NULL DEFAULT '', file_type TEXT NOT NULL, item_type TEXT NOT NULL DEFAULT 'file',
  position INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);
INSERT INTO research_items VALUES
  ('res-folder', 'research-1', 'Sources', '', '', 'folder', 0, '2023-01-03T10:00:00+00:00'),
  ('res-pdf', 'res-folder', 'a.pdf', 'files/a.pdf', 'pdf', 'file', 1, '2023-01-04T10:00:00+00:00'),
  ('chap-1', 'research-1', 'Not a copy', '', '', 'file', 5, '2023-01-04T10:00:00+00:00');

CREATE TABLE snapshots (id TEXT PRIMARY KEY, document_id TEXT NOT NULL, content TEXT NOT NULL,
  message TEXT NOT NULL, created_at TEXT NOT NULL,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE);
INSERT INTO snapshots VALUES ('snap-1', 'chap-1', '{}', 'First take', '2023-01-05T10:00:00+00:00');

CREATE TABLE comments (id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  anchor_id TEXT NOT NULL, content TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL,
  is_resolved INTEGER NOT NULL DEFAULT 0);
INSERT INTO comments VALUES ('comment-1', 'chap-1', 'anchor-1', 'Check this', '2023-01-06T10:00:00+00:00', 0);

CREATE TABLE custom_field_defs (id TEXT PRIMARY KEY, name TEXT NOT NULL, position REAL NOT NULL DEFAULT 0);
INSERT INTO custom_field_defs VALUES ('field-1', 'Mood', 0.5);

CREATE TABLE project_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT INTO project_metadata VALUES ('project_title', 'The Old Book');

CREATE TABLE templates (id TEXT PRIMARY KEY, name TEXT NOT NULL, category TEXT NOT NULL DEFAULT 'General',
  content TEXT NOT NULL DEFAULT '', is_builtin INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);
INSERT INTO templates VALUES ('tpl-mine', 'Character Sheet', 'Mine', '<p>mine</p>', 0, '2023-01-07T10:00:00+00:00');

CREATE TABLE codex_entries (id TEXT PRIMARY KEY, entry_type TEXT NOT NULL, name TEXT NOT NULL,
  aliases TEXT NOT NULL DEFAULT '[]', portrait_path TEXT, fields TEXT NOT NULL DEFAULT '{}',
  position INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
INSERT INTO codex_entries VALUES ('entry-1', 'character', 'Ada', '[]', NULL, '{}', 0,
  '2023-01-08T10:00:00+00:00', '2023-01-08T10:00:00+00:00');

CREATE TABLE document_stats (document_id TEXT PRIMARY KEY, words INTEGER NOT NULL);
INSERT INTO document_stats VALUES ('chap-1', 120);

CREATE TABLE writing_activity (date TEXT PRIMARY KEY, words_written INTEGER NOT NULL DEFAULT 0,
  pasted_words_written INTEGER NOT NULL DEFAULT 0);
INSERT INTO writing_activity VALUES ('2023-03-01', 300, 5), ('2023-03-02', 80, 0);

CREATE TABLE timeline_plotlines (id TEXT PRIMARY KEY, name TEXT NOT NULL, color TEXT NOT NULL DEFAULT '#6b5d4f',
  position INTEGER NOT NULL DEFAULT 0,
  codex_entry_id TEXT REFERENCES codex_entries(id) ON DELETE SET NULL, created_at TEXT NOT NULL);

CREATE TABLE timeline_events (id TEXT PRIMARY KEY, title TEXT NOT NULL, description TEXT NOT NULL DEFAULT '',
  story_date_label TEXT NOT NULL DEFAULT '', story_sort_key REAL NOT NULL DEFAULT 0,
  plotline_id TEXT REFERENCES timeline_plotlines(id) ON DELETE SET NULL,
  document_id TEXT REFERENCES documents(id) ON DELETE SET NULL,
  linked_entry_ids TEXT NOT NULL DEFAULT '[]', tags TEXT NOT NULL DEFAULT '[]',
  created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
INSERT INTO timeline_events (id, title, document_id, created_at, updated_at)
  VALUES ('event-1', 'Arrival', 'chap-1', '2023-01-09T10:00:00+00:00', '2023-01-09T10:00:00+00:00');
