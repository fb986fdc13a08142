/*
 * Turns text runs and their marks into nested Typst calls. The text goes into a string literal
 * first, and each mark then wraps the markup built so far. A link or language mark that cannot be
 * used hands the markup back unchanged, so the words still print. Internal links are looked up in
 * the run's link map, whose labels are made with the sanitiser below.
 */
#include "typeset/inline_markup.h"

#include "common/text.h"
#include "document/unicode_chars.h"
#include "typeset/typst_text.h"
#include "typeset/markup_state.h"

namespace tavlen::typeset {

namespace {

std::string string_literal(std::string_view text) { return "\"" + typeset::typst_string_literal(text) + "\""; }

std::string wrap_link(TypstRun& run, std::string markup, const document::TiptapMark& mark) {
  // A mark with any other link type, or none, is treated as an outside address.
  if (mark.link_type() == std::optional<std::string>("internal")) {
    auto doc_id = mark.link_doc_id();
    if (!doc_id) return markup;
    const auto& map = run.markup.link_map;
    auto found = map.find(*doc_id);
    // An unknown section id leaves plain text, because Typst stops with an error on a link to a
    // label that does not exist.
    if (found == map.end()) return markup;
    return "#link(<" + found->second + ">)[" + markup + "]";
  }
  const auto target = mark.link_href();
  const auto href = target ? href_for_output(*target) : std::nullopt;
  if (!href) return markup;
  return "#link(" + string_literal(*href) + ")[" + markup + "]";
}

std::string wrap_lang(std::string markup, const document::TiptapMark& mark) {
  auto lang = mark.lang();
  if (!lang) return markup;
  // "none" is not a language here: it only turns hyphenation off.
  if (*lang == "none") return "#text(hyphenate: false)[" + markup + "]";
  auto language = typst_language(*lang);
  if (!language || language->lang.empty()) return markup;
  std::string args = "lang: " + string_literal(language->lang);
  if (language->region) args += ", region: " + string_literal(*language->region);
  return "#text(" + args + ")[" + markup + "]";
}

}  // namespace

std::string apply_marks(TypstRun& run, std::string markup, const std::vector<document::TiptapMark>& marks) {
  if (markup.empty()) return markup;
  // Bold then italic on "a" gives #emph[#strong[#text("a")]]. A mark type not listed here adds
  // nothing.
  for (const auto& mark : marks) {
    const std::string& t = mark.type;
    if (t == "bold") markup = "#strong[" + markup + "]";
    else if (t == "italic") markup = "#emph[" + markup + "]";
    else if (t == "underline") markup = "#underline[" + markup + "]";
    else if (t == "strike") markup = "#strike[" + markup + "]";
    else if (t == "superscript") markup = "#super[" + markup + "]";
    else if (t == "subscript") markup = "#sub[" + markup + "]";
    else if (t == "code") markup = "#text(font: \"JetBrains Mono\")[" + markup + "]";
    else if (t == "link") markup = wrap_link(run, std::move(markup), mark);
    else if (t == "lang") markup = wrap_lang(std::move(markup), mark);
  }
  return markup;
}

std::string text_run_typst(TypstRun& run, const document::TiptapNode& node) {
  const std::string& text = node.text ? *node.text : std::string();
  bool code = false;
  std::vector<document::TiptapMark> others;
  for (const auto& mark : node.marks) {
    // The code mark is taken out of the list because #raw must hold the literal itself, so it ends
    // up innermost wherever it stood among the marks.
    if (mark.type == "code") code = true;
    else others.push_back(mark);
  }
  std::string markup = std::string(code ? "#raw(" : "#text(") + string_literal(text) + ")";
  return apply_marks(run, std::move(markup), others);
}

std::string sanitize_typst_label(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    char32_t c = document::next_char(text, i);
    // Moves on at least one byte even if the decoder did not advance, so the loop always ends.
    // Kept characters are copied as their original bytes: "ch 1" becomes "ch-1".
    if (i <= start) i = start + 1;
    if (c == U'_' || document::is_alphabetic(c) || document::is_numeric(c)) {
      out.append(text.substr(start, i - start));
    } else {
      out += '-';
    }
  }
  return out;
}

}  // namespace tavlen::typeset
