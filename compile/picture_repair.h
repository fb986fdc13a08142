// The repair of web pictures before an export: every picture of the Draft given by a web address
// is downloaded into the picture folder under the SHA-256 of its bytes, and the references, in
// the stored documents and in the walked sections, then name the stored file. What could not be
// fetched stays a web address and becomes a warning.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compile/compile_records.h"
#include "compile/section.h"
#include "pictures/web_repair.h"
#include "project/database.h"

namespace tavlen::compile {

// Downloads within `limits`, stores and rewrites (the database is the caller's, held for the
// whole call: only the tool modes, which share the book with nobody, repair this way; the window
// downloads first with no lock held, pictures::repair_web_pictures). Answers what
// apply_web_downloads answers.
std::vector<ExportWarning> repair_external_images(std::vector<Section>& sections,
                                                  const std::filesystem::path& images_dir,
                                                  project::Database& db,
                                                  const pictures::WebRepairLimits& limits = {});

// Points the sections at the stored pictures of `downloads` and makes each failure a warning of
// kind "image" naming the section that uses the picture:
// "In "{title}": image could not be downloaded ({address}: {reason}). Delete it and re-insert as
// PNG or JPG."
std::vector<ExportWarning> apply_web_downloads(std::vector<Section>& sections, const pictures::WebDownloads& downloads);

// Points every picture reference of the sections' content that is a key of `stored` at its
// stored name; answers how many references changed.
int rewrite_section_pictures(std::vector<Section>& sections,
                             const std::map<std::string, std::string>& stored);

}  // namespace tavlen::compile
