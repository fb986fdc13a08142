// The repair of web pictures: the picture store finds, downloads and rewrites; the walked
// sections are rewritten the same way and each failure becomes a warning for the sections that
// use the picture.
#include "compile/picture_repair.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "common/applog.h"
#include "compile/section_text.h"
#include "pictures/picture_refs.h"
#include "pictures/web_repair.h"

namespace tavlen::compile {

namespace {

void report(const std::string& line) {
  std::fprintf(stderr, "[compile] %s\n", line.c_str());
  applog::log("compile", line);
}

bool uses_picture(const Section& section, const std::string& url) {
  if (section.content.find(url) == std::string::npos) return false;
  bool found = false;
  pictures::for_each_picture_src(section.content, [&](const std::string& src) { found = found || src == url; });
  return found;
}

// Takes the picture nodes whose source is one of `urls` out of a body, a note's body included;
// true when any was.
bool drop_pictures(Json& value, const std::set<std::string>& urls) {
  if (!value.is_object() && !value.is_array()) return false;
  bool changed = false;
  if (value.is_object()) {
    if (auto attrs = value.find("attrs"); attrs != value.end() && attrs->is_object()) {
      auto note = attrs->find("noteContent");
      if (note != attrs->end() && note->is_string()) {
        Json body = Json::parse(note->get_ref<const std::string&>(), nullptr, false);
        if (!body.is_discarded() && drop_pictures(body, urls)) {
          *note = body.dump();
          changed = true;
        }
      }
    }
  }
  for (auto& [key, child] : value.items()) {
    if (child.is_array()) {
      const auto before = child.size();
      child.erase(std::remove_if(child.begin(), child.end(),
                                 [&](const Json& node) {
                                   if (!node.is_object() || node.value("type", "") != "image") return false;
                                   auto attrs = node.find("attrs");
                                   if (attrs == node.end() || !attrs->is_object()) return false;
                                   auto src = attrs->find("src");
                                   return src != attrs->end() && src->is_string() && urls.count(src->get<std::string>());
                                 }),
                  child.end());
      changed = changed || child.size() != before;
    }
    changed = drop_pictures(child, urls) || changed;
  }
  return changed;
}

}  // namespace

int rewrite_section_pictures(std::vector<Section>& sections,
                             const std::map<std::string, std::string>& stored) {
  if (stored.empty()) return 0;
  int total = 0;
  for (Section& section : sections) {
    if (section.content.find("http") == std::string::npos) continue;
    Json body = parse_body(section.content);
    if (body.is_null()) continue;
    int changed = 0;
    pictures::for_each_picture_src(body, [&](std::string& src) {
      auto hit = stored.find(src);
      if (hit == stored.end()) return;
      src = hit->second;
      ++changed;
    });
    if (changed > 0) section.content = body.dump();
    total += changed;
  }
  return total;
}

std::vector<ExportWarning> repair_external_images(std::vector<Section>& sections,
                                                  const std::filesystem::path& images_dir,
                                                  project::Database& db,
                                                  const pictures::WebRepairLimits& limits) {
  auto uses = pictures::find_web_pictures(db);
  if (!uses) {
    report("could not look for web pictures: " + uses.error());
    return {};
  }
  if (uses->empty()) return {};
  pictures::WebDownloads downloads = pictures::download_web_pictures(*uses, images_dir, limits);
  for (const auto& [url, name] : downloads.stored) report("repaired external image " + url + " \u2192 " + name);
  if (auto rewritten = pictures::rewrite_web_pictures(db, downloads.stored); !rewritten) {
    report("could not persist image repair: " + rewritten.error());
  }
  return apply_web_downloads(sections, downloads);
}

std::vector<ExportWarning> apply_web_downloads(std::vector<Section>& sections, const pictures::WebDownloads& downloads) {
  rewrite_section_pictures(sections, downloads.stored);
  // A failure concerns this export only through the sections that still show the picture (a
  // selection may leave its document out); it stays a web address in the book and is tried again
  // next time, and is left out of the sections here, so that the writer does not warn of it again.
  std::vector<ExportWarning> warnings;
  std::set<std::string> failed_urls;
  for (const pictures::WebRepairWarning& failed : downloads.warnings) {
    failed_urls.insert(failed.url);
    for (const Section& section : sections) {
      if (!uses_picture(section, failed.url)) continue;
      warnings.push_back({"image", pictures::web_picture_warning(section.title, failed.url, failed.message), section.id});
    }
  }
  if (!failed_urls.empty()) {
    for (Section& section : sections) {
      if (section.content.find("http") == std::string::npos) continue;
      Json body = parse_body(section.content);
      if (!body.is_null() && drop_pictures(body, failed_urls)) section.content = body.dump();
    }
  }
  return warnings;
}

}  // namespace tavlen::compile
