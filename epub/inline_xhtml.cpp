#include "epub/inline_xhtml.h"

#include "compile/picture_checks.h"
#include "compile/section_text.h"
#include "document/contents_headings.h"
#include "epub/build_state.h"
#include "epub/xml_escape.h"

namespace tavlen::epub {


namespace {

std::string wrap(std::string_view tag, const std::string& text) {
  return "<" + std::string(tag) + ">" + text + "</" + std::string(tag) + ">";
}

std::string link(const EpubRun& run, const document::TiptapMark& mark, const std::string& text) {
  std::optional<std::string> href;
  if (mark.link_type() == "internal") {
    if (const auto id = mark.link_doc_id()) {
      const auto& map = run.current_link_map;
      if (auto found = map.find(*id); found != map.end()) href = found->second;
    }
  } else if (const auto target = mark.link_href()) {
    href = compile::href_for_output(*target);
  }
  return href ? "<a href=\"" + xml_escape(*href) + "\">" + text + "</a>" : text;
}

std::string language(const document::TiptapMark& mark, const std::string& text) {
  const auto lang = mark.lang();
  if (!lang) return text;
  if (*lang == "none") return "<span style=\"-webkit-hyphens:none;hyphens:none\">" + text + "</span>";
  const auto tag = document::lang_export_tag(*lang);
  if (!tag) return text;
  const std::string escaped = xml_escape(*tag);
  return "<span xml:lang=\"" + escaped + "\" lang=\"" + escaped + "\">" + text + "</span>";
}

}  // namespace

std::string apply_marks_xhtml(const EpubRun& run, std::string text, const std::vector<document::TiptapMark>& marks) {
  if (text.empty()) return text;
  static const std::pair<std::string_view, std::string_view> kTags[] = {
      {"bold", "strong"}, {"italic", "em"}, {"underline", "u"},  {"strike", "s"},
      {"subscript", "sub"}, {"superscript", "sup"}, {"code", "code"}};
  for (const auto& mark : marks) {
    if (mark.type == "link") {
      text = link(run, mark, text);
      continue;
    }
    if (mark.type == "lang") {
      text = language(mark, text);
      continue;
    }
    for (const auto& [type, tag] : kTags) {
      if (mark.type == type) text = wrap(tag, text);
    }
  }
  return text;
}

std::string citation_span_to_xhtml(const citations::RichSpan& span) {
  std::string text = xml_escape(span.text);
  if (text.empty()) return text;
  if (span.small_caps) text = "<span style=\"font-variant: small-caps\">" + text + "</span>";
  if (span.italic) text = wrap("i", text);
  if (span.bold) text = wrap("b", text);
  if (span.underline) text = wrap("u", text);
  if (span.superscript) text = wrap("sup", text);
  if (span.subscript) text = wrap("sub", text);
  if (const auto href = span.link ? compile::href_for_output(*span.link) : std::nullopt) {
    text = "<a href=\"" + xml_escape(*href) + "\">" + text + "</a>";
  }
  return text;
}

}  // namespace tavlen::epub
