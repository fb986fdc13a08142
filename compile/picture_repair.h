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
#include "project/database.h"

namespace tavlen::compile {

// Downloads, stores and rewrites (the database is the caller's, locked for the whole call). Each
// failure is a warning of kind "image" naming the section that uses the picture:
// "In "{title}": image could not be downloaded ({address}: {reason}). Delete it and re-insert as
// PNG or JPG."
std::vector<ExportWarning> repair_external_images(std::vector<Section>& sections,
                                                  const std::filesystem::path& images_dir,
                                                  project::Database& db);

// Points every picture reference of the sections' content that is a key of `stored` at its
// stored name; answers how many references changed.
int rewrite_section_pictures(std::vector<Section>& sections,
                             const std::map<std::string, std::string>& stored);

}  // namespace tavlen::compile
