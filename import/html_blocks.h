// HTML content to document blocks: headings, paragraphs, lists, block quotes, verse, scene
// breaks, pictures with their captions, emphasis and the typed blocks that class names and
// epub:type values name, with a book's note references turned into footnotes. The EPUB reader
// reads its pages with it, the Markdown converter its raw HTML.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/tiptap.h"
#include "import/internal/text_budget.h"

namespace tavlen::import {

using document::TiptapNode;

// The notes of a book and the references that point at them, as "path#id" keys: a note is an
// element that a note reference (an "a" of epub:type "noteref") points at, or one of epub:type
// footnote, endnote or rearnote (or inside a section of such notes) that any link points at.
struct EpubNotes {
  std::unordered_set<std::string> targets;  // the notes' own elements
  std::unordered_set<std::string> refs;     // the references, so a note's link back is known
  // The converted bodies of the notes met so far, by key.
  std::unordered_map<std::string, std::vector<TiptapNode>> bodies;
};

// The notes of a book's content documents, each given as (path inside the archive, text).
EpubNotes epub_find_notes(const std::vector<std::pair<std::string_view, std::string_view>>& files);

// How a content document's pictures become image nodes: the reference as written (an "img"'s
// src, an "image"'s href) to the node; none when there is no picture to be had.
using HtmlPictures = std::function<std::optional<TiptapNode>(std::string_view reference)>;

// Converts one content document at `path` into its top-level blocks, its pictures through
// `pictures`. A note of `notes` is taken out of the flow into `notes.bodies`, and its references
// become footnote placeholders that `epub_place_notes` fills. Never fails: malformed markup keeps
// what could be read.
std::vector<TiptapNode> html_page_to_tiptap(std::string_view html, std::string_view path, HtmlPictures pictures,
                                            EpubNotes& notes);

// A fragment of HTML (raw HTML in a Markdown text) as blocks, read as a book's page is; it has no
// notes.
std::vector<TiptapNode> html_fragment_to_tiptap(std::string_view html, const HtmlPictures& pictures);

// Fills the footnote placeholders in `blocks` with the bodies of `notes`, the reference's own
// number left out of the body; a reference whose note was never met keeps its number as text.
// Each copy counts against `text` when given; once it is spent the rest is left as it is.
void epub_place_notes(std::vector<TiptapNode>& blocks, const EpubNotes& notes, TextBudget* text = nullptr);

// The lower-case local name of an element or attribute name ("epub:type" -> "type").
std::string epub_tag_name(std::string_view name);

// The trimmed text of a block node and everything in it; none when it is empty.
std::optional<std::string> epub_heading_text(const TiptapNode& node);

}  // namespace tavlen::import
