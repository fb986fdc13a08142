// Loading a CSL style: the carried text or the user's file, the locale-file and dependent-style
// refusals, the XML reading of the few properties the program uses, and the processor's own check.
#include "citations/csl_style.h"

#include <algorithm>
#include <set>
#include <vector>

#include <pugixml.hpp>

#include "citations/builtin_styles.h"
#include "common/text.h"
#include "document/unicode_chars.h"

namespace tavlen::citations {

using style::CitationStyleId;

namespace {

// Only the custom style reads a path. The path is trimmed first, so one made of spaces ends in the
// same refusal as an empty one.
Result<std::string> style_text(const style::CitationsConfig& config) {
  if (config.style != CitationStyleId::custom) return std::string(builtin_style_text(config.style));
  std::string path(tavlen::trim_white_space(config.custom_csl_path));
  if (path.empty()) return err(std::string(kNoCustomFile));
  return read_text_file(path, kCslFileLimit);
}

}  // namespace

std::string could_not_read(std::string_view path, std::string_view reason) {
  return "Could not read " + std::string(path) + ": " + std::string(reason);
}

Result<std::string> read_text_file(const std::string& path, const FileLimit& limit) {
  auto bytes = read_chosen_file(path, limit);
  if (!bytes) return bytes.take_error();
  // Later steps rely on this check: is_locale_file steps through the text by code points, and
  // read_style_text tells the XML parser that the bytes are UTF-8.
  if (!is_valid_utf8(*bytes)) return err(could_not_read(path, "the file is not UTF-8 text"));
  return std::move(*bytes);
}

std::string not_a_style(std::string_view description) {
  return "That file is not a CSL citation style Tavlen can read (" + std::string(description) + ").";
}

bool is_locale_file(std::string_view text) {
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    // An XML declaration, processing instruction, comment or document type starts with "<?" or
    // "<!", so the search goes on to the next '<'.
    if (at + 1 < text.size() && (text[at + 1] == '!' || text[at + 1] == '?')) continue;
    std::size_t end = at + 1;
    while (end < text.size() && text[end] != '>' && text[end] != '<') {
      std::size_t next = end;
      // `end` moves on only after the character proves not to be white space, so the name stops
      // before it and a multi-byte character is stepped over whole. `<locale xml:lang="en">` gives
      // "locale", and `<locales>` gives "locales", which does not match.
      if (tavlen::is_white_space(document::next_char(text, next))) break;
      end = next;
    }
    // The first element settles the answer either way. A style may hold `locale` elements of its
    // own further down, and searching on would refuse it as a locale file.
    return text.substr(at + 1, end - at - 1) == "locale";
  }
  return false;
}

namespace {

// Whether `from` or a macro it calls (however deeply) prints the variable "citation-number". The
// walk keeps its own list of nodes, so a deeply nested style cannot exhaust the call stack.
bool prints_citation_number(pugi::xml_node root, pugi::xml_node from) {
  std::vector<pugi::xml_node> pending{from};
  // Each macro name is followed once, so macros that call each other in a circle still let the
  // walk end.
  std::set<std::string> called;
  while (!pending.empty()) {
    pugi::xml_node node = pending.back();
    pending.pop_back();
    std::string_view variables = node.attribute("variable").value();
    for (std::size_t at = 0; at < variables.size();) {
      // The attribute is a space-separated list, and the last name has no space after it, so npos
      // is cut to the size. "author citation-number" is compared as 0 to 6, then as 7 to 22, which
      // matches. A node without the attribute gives an empty list and skips the loop.
      std::size_t end = std::min(variables.find(' ', at), variables.size());
      if (variables.substr(at, end - at) == "citation-number") return true;
      at = end + 1;
    }
    // The attribute is read on whatever element carries it, so a sort key that names a macro is
    // followed just like a text element that calls one.
    if (pugi::xml_attribute macro = node.attribute("macro"); macro && called.insert(macro.value()).second) {
      if (pugi::xml_node body = root.find_child_by_attribute("macro", "name", macro.value())) pending.push_back(body);
    }
    for (pugi::xml_node child : node.children()) pending.push_back(child);
  }
  return false;
}

}  // namespace

Result<StyleRead> read_style_text(std::string text) {
  pugi::xml_document doc;
  // The default parse reads no document type and expands no external entity, so a style cannot
  // pull other files in.
  pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) return err(std::string(parsed.description()) + " at " + tavlen::text_place(text, parsed.offset));
  pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "style") {
    return err("the root element is <" + std::string(root.name()) + ">, not <style>");
  }
  pugi::xml_node info = root.child("info");
  pugi::xml_node citation = root.child("citation");
  StyleRead read;
  // This comes before the class and title checks, so a dependent style is reported as dependent
  // even when it lacks either. Its `style` part stays at the defaults, and load_style refuses it
  // by its kind.
  if (!citation) {
    for (pugi::xml_node link : info.children("link")) {
      if (std::string_view(link.attribute("rel").value()) == "independent-parent") {
        read.kind = StyleRead::Kind::dependent;
        return read;
      }
    }
  }
  std::string_view style_class = root.attribute("class").value();
  if (style_class == "in-text") {
    read.style.style_class = StyleClass::in_text;
  } else if (style_class == "note") {
    // A missing attribute and class="" both read as empty text, so the attribute itself is tested
    // to tell them apart; class="" gets the message that quotes the value.
    read.style.style_class = StyleClass::note;
  } else if (!root.attribute("class")) {
    return err("the style has no class");
  } else {
    return err("the class \"" + std::string(style_class) + "\" is neither \"in-text\" nor \"note\"");
  }
  pugi::xml_node title = info.child("title");
  if (!title) return err("the style has no title in its info block");
  if (!citation) return err("the style has no citation element");
  read.style.title = title.text().get();
  if (pugi::xml_node bibliography = root.child("bibliography")) {
    read.style.has_bibliography = true;
    // empty() asks whether the attribute is absent, not whether its value is empty, so any value
    // turns the labels on.
    read.style.bibliography_labels = !bibliography.attribute("second-field-align").empty();
    read.style.bibliography_numbered = prints_citation_number(root, bibliography);
    // Without a `sort` element, child() gives a null node with no children, and the loop does
    // nothing.
    for (pugi::xml_node key : bibliography.child("sort").children("key")) {
      if (key.attribute("macro")) read.style.bibliography_sorted_by_macro = true;
    }
  }
  read.style.text = std::move(text);
  return read;
}

Result<CslStyle> load_style(const style::CitationsConfig& config, engine::EngineHost& host) {
  auto text = style_text(config);
  if (!text) return text.take_error();
  if (is_locale_file(*text)) return err(std::string(kLocaleFile));
  auto read = read_style_text(std::move(*text));
  // read_style_text answers with a bare description, such as "the style has no class"; the full
  // sentence for the user is made here.
  if (!read) return err(not_a_style(read.error()));
  if (read->kind == StyleRead::Kind::dependent) return err(std::string(kDependentStyle));
  auto refused = host.check_csl(read->style.text, en_us_locale_text());
  // The answer has two layers. A failed result means the host gave no verdict, and its sentence is
  // passed on unchanged; a value inside a successful result is the processor's complaint about the
  // style.
  if (!refused) return refused.take_error();
  if (*refused) return err(not_a_style(**refused));
  return std::move(read->style);
}

Result<std::string> validate_csl_file(std::string_view path, engine::EngineHost& host) {
  // A temporary config sends the file through load_style, so this command gives the same refusals
  // as loading a custom style from the settings.
  style::CitationsConfig config{true, CitationStyleId::custom, std::string(path), ""};
  auto style = load_style(config, host);
  if (!style) return style.take_error();
  return std::move(style->title);
}

}  // namespace tavlen::citations
