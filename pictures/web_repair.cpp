// The three steps of the web picture repair.
#include "pictures/web_repair.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <unordered_map>

#include "binder/document_body.h"
#include "binder/document_record.h"
#include "common/applog.h"
#include "pictures/picture_refs.h"
#include "pictures/web_fetch.h"

namespace tavlen::pictures {

namespace fs = std::filesystem;

namespace {

// The Draft's documents in book order (depth first, by position), excluded ones and their
// children left out, the Draft folder itself included.
tavlen::Result<std::vector<binder::Document>> draft_documents(project::Database& db) {
  auto all = binder::get_all_documents(db);
  if (!all) return all.take_error();
  // The lists hold pointers into `all`, so `all` must neither change nor go away during the walk;
  // what is returned are copies.
  std::unordered_map<std::string, std::vector<const binder::Document*>> children;
  const binder::Document* draft = nullptr;
  for (const binder::Document& doc : *all) {
    if (doc.system_role == "draft" && !draft) draft = &doc;
    if (doc.parent_id) children[*doc.parent_id].push_back(&doc);  // rows come ordered by position
  }
  std::vector<binder::Document> out;
  if (!draft) return out;
  std::set<std::string> seen;
  std::vector<const binder::Document*> stack{draft};
  while (!stack.empty()) {
    const binder::Document* doc = stack.back();
    stack.pop_back();
    // The test comes before the children are pushed, so an excluded document takes its whole
    // subtree with it. `seen` ends the walk even if parent links form a loop.
    if (!seen.insert(doc->id).second || doc->excluded_from_compile) continue;
    out.push_back(*doc);
    auto kids = children.find(doc->id);
    if (kids == children.end()) continue;
    // Pushed in reverse because the stack gives back the last one first: for children A, B the
    // order pushed is B, A, so A and everything below it come out before B.
    for (auto it = kids->second.rbegin(); it != kids->second.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

}  // namespace

std::string web_picture_warning(const std::string& title, const std::string& url, const std::string& reason) {
  const std::string where = "In \"" + title + "\": ";
  if (reason == kRepairSkipped) return where + "the picture " + url + " was left out, as the export went on without the web pictures. Export again and wait for them to bring it in.";
  if (reason == kRepairTooMany || reason == kRepairOutOfTime)
    return where + "the picture " + url + " was not fetched (" + reason + "). Export again to fetch it.";
  // The choice below depends on the exact wording that fetch_picture returns: "Request failed:
  // HTTP 404 Not Found" leads to checking the address, while "Request failed: HTTP 503 Service
  // Unavailable" falls through to exporting again later. A change of those sentences must be made
  // here too.
  const std::string why = where + "image could not be downloaded (" + url + ": " + reason + "). ";
  // A server that answered with an error will answer so again: the address is the fault.
  if (reason.starts_with("Request failed: HTTP 4") || reason == "That address didn't give a picture.")
    return why + "Check the picture's address in a browser, or delete it and insert the picture from a file.";
  return why + "Export again later, or delete it and insert the picture from a file.";
}

tavlen::Result<std::vector<WebPictureUse>> find_web_pictures(project::Database& db) {
  auto docs = draft_documents(db);
  if (!docs) return docs.take_error();
  std::vector<WebPictureUse> uses;
  for (const binder::Document& doc : *docs) {
    // A fresh set for each document: an address used twice in one document gives one entry, but
    // one used in two documents gives two, so each document can be told of a failure.
    // download_web_pictures drops the repeats.
    std::set<std::string> named;
    for_each_picture_src(doc.content, [&](const std::string& src) {
      if (is_web_address(src) && named.insert(src).second) uses.push_back({doc.id, src});
    });
  }
  return uses;
}

WebDownloads download_web_pictures(const std::vector<WebPictureUse>& uses, const fs::path& images_dir,
                                   const WebRepairLimits& limits, const tavlen::HttpOptions& options) {
  using Clock = std::chrono::steady_clock;
  // Fixed once for the whole loop, on a steady clock, so that setting the system time neither
  // stretches nor cuts the limit.
  const Clock::time_point end = Clock::now() + limits.deadline;
  WebDownloads result;
  std::set<std::string> tried;
  for (const WebPictureUse& use : uses) {
    if (!tried.insert(use.url).second) continue;
    // `tried` already contains this address, and failed downloads count as well: with a limit of
    // 50, the 51st different address makes the size 51 and is refused. The loop goes on so that
    // each remaining address gets its own warning.
    if (tried.size() > limits.max_pictures) {
      result.warnings.push_back({use.url, kRepairTooMany});
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    // The cast cuts off fractions, so less than one millisecond left counts as none, and no
    // download starts with a time-out of zero.
    if (left.count() <= 0) {
      result.warnings.push_back({use.url, kRepairOutOfTime});
      continue;
    }
    // Each download gets what is left of the repair's time, and gives up when its server stalls.
    tavlen::HttpOptions bounded = options;
    // The smaller value wins: with 60 s allowed for a request and 12 s left of the repair, this
    // download gets 12 s.
    bounded.total_timeout = std::min(bounded.total_timeout, left);
    bounded.connect_timeout = std::min(bounded.connect_timeout, left);
    // A stall limit of zero keeps the one already in `options`.
    if (limits.stall.count() > 0) bounded.stall_timeout = limits.stall;
    auto picture = fetch_picture(use.url, bounded);
    if (!picture) {
      result.warnings.push_back({use.url, picture.error()});
      continue;
    }
    auto name = store_picture(images_dir, *picture);
    if (!name) {
      result.warnings.push_back({use.url, name.error()});
      continue;
    }
    result.stored[use.url] = *name;
  }
  return result;
}

tavlen::Result<int> rewrite_web_pictures(project::Database& db, const std::map<std::string, std::string>& stored) {
  if (stored.empty()) return 0;
  // Read afresh, not taken from the earlier search: the documents may have been edited while the
  // pictures downloaded without a lock, and saving an older body would undo those edits.
  auto docs = draft_documents(db);
  if (!docs) return docs.take_error();
  int rewritten = 0;
  for (const binder::Document& doc : *docs) {
    // With `false` as the last argument a malformed body gives a discarded value instead of an
    // exception; that document is left as it is.
    tavlen::Json body = tavlen::Json::parse(doc.content, nullptr, false);
    if (body.is_discarded()) continue;
    bool changed = for_each_picture_src(body, [&](std::string& src) {
      // The address must match the key exactly, as find_web_pictures recorded it. An address whose
      // download failed has no entry, so its source stays and a later export can try again.
      auto local = stored.find(src);
      if (local != stored.end()) src = local->second;
    });
    if (!changed) continue;
    tavlen::Status saved = binder::update_document_content(db, doc.id, body.dump());
    if (!saved) {
      std::string line = "could not persist image repair for " + doc.id + ": " + saved.error();
      std::cerr << "[images] " << line << "\n";
      tavlen::applog::log("images", line);
      continue;
    }
    // Counts documents, not pictures: three sources replaced in one body add 1.
    ++rewritten;
  }
  return rewritten;
}

}  // namespace tavlen::pictures
