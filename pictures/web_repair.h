// Repair of web pictures before an export: documents of the Draft whose image nodes name an
// http:// or https:// address get a stored copy of the picture in their place. Three steps, so
// that no lock is held while pictures download: find the addresses (under the locks), download
// them (without locks), rewrite the documents that still name them (under the locks again).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/result.h"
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

// The image nodes of the Draft's documents (documents excluded from compile left out) whose
// source is a web address, footnote bodies included; each document and address once, in book
// order. Called with the database lock held.
tavlen::Result<std::vector<WebPictureUse>> find_web_pictures(project::Database& db);

// Downloads each address once and stores the picture in `images_dir` under the SHA-256 of its
// bytes; the type is checked by content. Holds no lock. Nothing is stored for a failure.
WebDownloads download_web_pictures(const std::vector<WebPictureUse>& uses, const std::filesystem::path& images_dir);

// Replaces every image source found in `stored` by its stored name in the Draft's documents
// that still name it, saving each changed body through the body store. Called with the database
// lock held. Answers the number of documents rewritten; a document whose save fails is logged
// under "images" and skipped.
tavlen::Result<int> rewrite_web_pictures(project::Database& db, const std::map<std::string, std::string>& stored);

}  // namespace tavlen::pictures
