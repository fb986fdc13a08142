#include "typeset/section_markup.h"

#include "document/plain_text.h"
#include "document/tiptap.h"
#include "style/typst_text.h"

namespace tavlen::typeset {

namespace {

void append_text(const document::TiptapNode& node, std::string& out) {
  if (node.text) out += *node.text;
  for (const auto& child : node.content) append_text(child, out);
}

}  // namespace

std::string build_section_content(const SectionMarkupInput& input) {
  const compile::Section& section = input.section;
  std::string out;
  if (section.opens_chapter && !input.first) out += "#pagebreak(weak: true)\n";
  if (section.opens_chapter && section.show_heading && !section.title.empty()) {
    out += "#heading(level: 1)[" + style::typst_escape_content(section.title) + "]\n\n";
  }
  document::TiptapDoc doc = document::TiptapDoc::parse(section.content);
  for (const auto& node : doc.content) {
    std::string text;
    append_text(node, text);
    if (text.empty()) continue;
    out += style::typst_escape_content(text) + "\n\n";
  }
  return out;
}

}  // namespace tavlen::typeset
