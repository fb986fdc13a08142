#include "epub/index_page.h"

#include <algorithm>
#include <functional>
#include <set>

#include "bookparts/book_index.h"
#include "common/text.h"
#include "compile/section_text.h"
#include "epub/xml_escape.h"

namespace tavlen::epub {

namespace book_index = bookparts::book_index;

namespace {

constexpr std::string_view kRefStyle = " style=\"text-decoration:underline;\"";

// How the two forms differ: the locators of an entry and the form of a target that is an entry.
struct Forms {
  std::function<std::string(const book_index::IndexEntry&)> locators;
  std::function<std::string(std::string_view target)> entry_target;
};

std::string cross_references(const book_index::IndexPlan& plan, const book_index::IndexEntry& entry, bool sub,
                             const Forms& forms) {
  if (entry.targets.empty()) return "";
  std::string targets;
  for (const std::string& target : entry.targets) {
    if (!targets.empty()) targets += "; ";
    targets += book_index::has_entry(plan, target) ? forms.entry_target(target) : xml_escape(target);
  }
  const bool also = !entry.keys.empty();
  if (sub) return std::string(" (<em>") + (also ? "see also" : "see") + "</em> " + targets + ")";
  return std::string(". <em>") + (also ? "See also" : "See") + "</em> " + targets;
}

std::string entries_xhtml(EpubRun& run, const book_index::IndexPlan& plan, const Forms& forms) {
  std::string out;
  for (const auto& group : plan.groups) {
    out += "  <h2 class=\"index-letter\" style=\"text-align:left;font-size:1em;font-weight:bold;margin:1.2em 0 0.4em 0;\">" +
           xml_escape(group.letter) + "</h2>\n";
    for (const auto& entry : group.entries) {
      out += "  <p class=\"index-entry\" id=\"" + xml_escape(book_index::entry_anchor(run.index, entry.term)) +
             "\" style=\"text-indent:-1.5em;margin:0 0 0.2em 1.5em;text-align:left;\">" + xml_escape(entry.term) +
             forms.locators(entry) + cross_references(plan, entry, false, forms) + "</p>\n";
      for (const auto& sub : entry.subs) {
        out += "  <p class=\"index-sub\" style=\"text-indent:-1.5em;margin:0 0 0.2em 3em;text-align:left;\">" +
               xml_escape(sub.term) + forms.locators(sub) + cross_references(plan, sub, true, forms) + "</p>\n";
      }
    }
  }
  return out;
}

}  // namespace

std::string index_region_xhtml(EpubRun& run, const FileTitles* file_titles) {
  return book_index::with_plan(run.index, [&](const book_index::IndexPlan& plan) {
    Forms forms;
    forms.locators = [&](const book_index::IndexEntry& entry) {
      if (!file_titles) return std::string();
      std::string out;
      std::set<std::string> linked;
      for (const std::string& key : entry.keys) {
        const auto file = book_index::anchor_file(run.index, key);
        if (!file || !linked.insert(*file).second) continue;
        const auto title = file_titles->find(*file);
        const std::string label = title != file_titles->end() && !tavlen::is_blank(title->second) ? title->second
                                                                                       : std::to_string(linked.size());
        out += ", <a href=\"" + xml_escape(*file + "#" + key) + "\">" + xml_escape(label) + "</a>";
      }
      return out;
    };
    forms.entry_target = [&](std::string_view target) {
      return "<a href=\"#" + xml_escape(book_index::entry_anchor(run.index, target)) + "\">" + xml_escape(target) + "</a>";
    };
    return entries_xhtml(run, plan, forms);
  });
}

std::string index_preview_xhtml(EpubRun& run, const std::vector<compile::Section>& listed) {
  return book_index::with_plan(run.index, [&](const book_index::IndexPlan& plan) {
    Forms forms;
    forms.locators = [&](const book_index::IndexEntry& entry) {
      std::string out;
      std::set<std::size_t> written;
      for (const std::size_t position : entry.sections) {
        if (!written.insert(position).second) continue;
        const std::string title = position < listed.size() ? tavlen::trimmed(listed[position].title) : "";
        const std::string label = title.empty() ? std::to_string(written.size()) : title;
        out += ", <span class=\"index-ref\"" + std::string(kRefStyle) + ">" + xml_escape(label) + "</span>";
      }
      return out;
    };
    forms.entry_target = [](std::string_view target) {
      return "<span class=\"index-ref\"" + std::string(kRefStyle) + ">" + xml_escape(target) + "</span>";
    };
    return entries_xhtml(run, plan, forms);
  });
}

std::string fill_index_page(EpubRun& run, std::string_view xhtml, const FileTitles& file_titles) {
  const auto start = xhtml.find(kIndexStart);
  const auto end = xhtml.find(kIndexEnd);
  if (start == std::string_view::npos || end == std::string_view::npos || start >= end) return std::string(xhtml);
  return std::string(xhtml.substr(0, start)) + index_region_xhtml(run, &file_titles) +
         std::string(xhtml.substr(end + kIndexEnd.size()));
}

}  // namespace tavlen::epub
