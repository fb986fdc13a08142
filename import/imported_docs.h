// Imported documents: the records every importer builds, typing front- and back-matter pages by
// their titles, and the clean-up of imported content.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binder/document_record.h"
#include "document/tiptap.h"

namespace tavlen::import {

using document::TiptapNode;

// A document record, not yet stored: the name unchanged ("Untitled" when blank), created_at and
// updated_at both now (UTC), heading shown, linked entries "[]", everything else empty or absent.
binder::Document make_doc(std::string id, std::string parent_id, std::string name, std::string content,
                          std::string doc_type, std::int32_t position, std::string synopsis,
                          std::string notes);

// A new identifier: a random UUID v4, lower-case and hyphenated.
std::string new_id();

// The front- or back-matter type a title names ("title_page", "toc", "about_author", ...), or
// none. The title is lower-cased and trimmed, then held against fixed titles and phrases.
std::optional<std::string> title_to_doc_type(std::string_view title);

// Whether a document's top-level nodes read as questions and answers: at least three headings
// that ask (end in "?" or begin "q:", "q." or "question:") or two blocks that begin so.
bool is_faq_content(const std::vector<TiptapNode>& nodes);

// Removes the first node when it is a heading or paragraph whose trimmed text equals the trimmed
// title, ASCII case ignored. Answers whether it removed it.
bool strip_leading_title_match(std::vector<TiptapNode>& nodes, std::string_view title);

// Every top-level heading becomes a subheading without its "level"; nested nodes stay.
void downgrade_headings(std::vector<TiptapNode>& nodes);

// Makes the inline nodes of a caption the caption of a picture: its plain text, and the caption as
// a document too when it holds more than plain text (emphasis, a note). Line breaks read as spaces.
void set_picture_caption(TiptapNode& picture, std::vector<TiptapNode> inlines);

// The note references among a heading's inline nodes, taken out in their order: a document's
// title is plain text, and its notes are kept in its text instead (`place_title_notes`).
std::vector<TiptapNode> take_note_refs(std::vector<TiptapNode>& inlines);

// Puts the notes of a document's title at the start of its first top-level paragraph, or of a new
// paragraph before everything when it has none.
void place_title_notes(std::vector<TiptapNode>& content, std::vector<TiptapNode> refs);

// What an import's notes say of the notes on titles it kept so: how many, and the titles (the
// first 20); empty when there are none.
std::string title_notes_notice(const std::vector<std::pair<std::string, std::size_t>>& titles);

// The node type of a typed-marker keyword ("Verse" -> "verseBlock"), case ignored, nothing
// trimmed; "paragraph" for anything else.
std::string_view canonical_node_type(std::string_view keyword);

}  // namespace tavlen::import
