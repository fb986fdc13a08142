// Repair of web pictures before an export: documents of the Draft whose image nodes name an
// http:// or https:// address get a stored copy of the picture in their place. Three steps, so
// that no lock is held while pictures download: find the addresses (under the locks), download
// them (without locks), rewrite the documents that still name them (under the locks again).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/result.h"
#include "pictures/web_fetch.h"
#include "project/database.h"

namespace tavlen::pictures {

// One document naming one web picture.
struct WebPictureUse {
  std::string doc_id;  // the document's id (documents are keyed by text UUIDs)
  std::string url;     // the address exactly as the image node holds it
};

// A picture that could not be downloaded or stored.
struct WebRepairWarning {
  std::string url;
  std::string message;  // the fetch's or the write's error sentence
};

struct WebDownloads {
  std::map<std::string, std::string> stored;  // address -> stored file name
  std::vector<WebRepairWarning> warnings;     // one per address that failed, in order of first use
};

// The bounds of one repair, so that a slow or silent server cannot hold an export for long.
struct WebRepairLimits {
  std::chrono::milliseconds deadline{30'000};  // for all downloads together
  std::chrono::milliseconds stall{10'000};     // one download that moves no byte this long gives up
  std::size_t max_pictures = 50;               // addresses downloaded; the rest are left out
};

// The sentences of the pictures a repair did not try.
inline constexpr const char* kRepairOutOfTime = "the time for downloading pictures ran out";
inline constexpr const char* kRepairTooMany = "too many web pictures to download at once";
// The sentence of a picture an export left out because the author chose not to wait for it.
inline constexpr const char* kRepairSkipped = "the export went on without the web pictures";

// What the author is told of a web picture that the document `title` still names and that was
// not fetched for `reason` (a fetch's sentence or one of the three above), with what to do about
// it: a picture not tried is fetched by the next export; one the server would not give needs its
// address checked or a file in its place.
std::string web_picture_warning(const std::string& title, const std::string& url, const std::string& reason);

// The image nodes of the Draft's documents (documents excluded from compile left out) whose
// source is a web address, footnote bodies included; each document and address once, in book
// order. Called with the database lock held.
tavlen::Result<std::vector<WebPictureUse>> find_web_pictures(project::Database& db);

// Downloads each address once, in order, within the limits, and stores the picture in
// `images_dir` under the SHA-256 of its bytes; the type is checked by content. Holds no lock.
// Nothing is stored for a failure; an address not tried is a warning with kRepairOutOfTime or
// kRepairTooMany.
WebDownloads download_web_pictures(const std::vector<WebPictureUse>& uses, const std::filesystem::path& images_dir,
                                   const WebRepairLimits& limits = {},
                                   const tavlen::HttpOptions& options = picture_http_options());

// Replaces every image source found in `stored` by its stored name in the Draft's documents
// that still name it, saving each changed body through the body store. Called with the database
// lock held. Answers the number of documents rewritten; a document whose save fails is logged
// under "images" and skipped.
tavlen::Result<int> rewrite_web_pictures(project::Database& db, const std::map<std::string, std::string>& stored);

}  // namespace tavlen::pictures
