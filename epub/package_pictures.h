// The pictures of one package: the list of every picture the book names (title pictures, the
// pictures of the text, the scene-break picture, the ornament, the author photo and the faded
// copies of the Kindle target), their optimisation, and what follows from it for the documents:
// pictures whose names changed, and pictures the package leaves out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compile/compile_records.h"
#include "compile/section.h"
#include "epub/picture_optimise.h"
#include "style/project_style.h"

namespace tavlen::epub {

// The file a stored picture name stands for: the name itself without a project folder, else the
// file the picture lookup finds for its last component; nothing when there is none.
std::optional<std::filesystem::path> picture_source(const std::optional<std::filesystem::path>& folder,
                                                    std::string_view name);

// A picture the package does not carry, and the sentence of the warning that names it.
// The warning of a picture the package cannot find: by its name, or, for one that names no file
// (inserted without one), a sentence that says so.
std::string missing_picture_sentence(const std::string& name);

struct LeftOutPicture {
  std::string name;
  std::string reason;
};

struct PackagePictures {
  std::vector<DeliveredPicture> delivered;                    // list order, under their final paths
  std::vector<std::pair<std::string, std::string>> renames;   // listed file name -> delivered file name
  std::set<std::string> packaged;                             // listed file names the package carries
  std::vector<std::string> unpackaged;                        // listed file names it does not carry
  std::vector<LeftOutPicture> left_out;                       // one per picture of the book, list order
  // The listed file of each Kindle faded copy, by its picture's file and opacity: its usual name,
  // or a free one where a picture of the book already has that name.
  std::map<std::pair<std::string, std::uint8_t>, std::string> faded;
  std::optional<std::string> cover_path;                      // delivered path of the cover picture
};

// Lists and optimises the pictures of the book's sections. Title pictures the package cannot
// carry are taken off their sections; the cover section goes when its picture does.
PackagePictures package_pictures(std::vector<compile::Section>& sections, const style::ProjectStyleConfig& style,
                                 const compile::CompileMeta& meta, compile::ExportTarget target,
                                 const std::optional<std::filesystem::path>& folder);

// The document with every reference "../Images/{old}" turned into "../Images/{new}".
std::string renamed_picture_refs(std::string xhtml, const std::vector<std::pair<std::string, std::string>>& renames);

// The document without the img and SVG image elements that name one of the pictures.
std::string without_picture_refs(std::string xhtml, const std::vector<std::string>& names);

}  // namespace tavlen::epub
