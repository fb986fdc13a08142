// The field table of the book design's root record.
#include "style/project_style.h"

namespace tavlen::style {

// Maps the root record's members to their JSON keys and reads a whole style through that mapping.
// The reader hands a JSON source and a default record to read_value, then turns a failure into a
// message that carries the key path the source has recorded. The table is built on the first call
// and shared by later ones; the pointer argument only selects the overload and is not read.
const RecordTable<ProjectStyleConfig>& record_table(const ProjectStyleConfig*) {
  using P = ProjectStyleConfig;
  static const auto table = make_record_table<P>(
      "ProjectStyleConfig",
      required("body_font", &P::body_font),
      required("body_size_pt", &P::body_size_pt),
      field("header_font", &P::header_font),
      field("header_font_size", &P::header_font_size),
      field("custom_body_font", &P::custom_body_font),
      field("custom_header_font", &P::custom_header_font),
      required("chapter_header", &P::chapter_header),
      required("first_para", &P::first_para),
      required("drop_cap", &P::drop_cap),
      required("small_caps", &P::small_caps),
      required("body_text", &P::body_text),
      required("scene_break", &P::scene_break),
      required("special_blocks", &P::special_blocks),
      required("print_specs", &P::print_specs),
      required("colors", &P::colors),
      required("verse_style", &P::verse_style),
      required("attribution_style", &P::attribution_style),
      // A stored style from before the setting showed its pictures at the full width.
      field("doc_image_size", &P::doc_image_size, 100),
      field("show_captions", &P::show_captions),
      field("special_pages", &P::special_pages),
      field("advanced_elements", &P::advanced_elements),
      field("heading_scale", &P::heading_scale),
      field("image", &P::image),
      field("conversation", &P::conversation),
      field("book_metadata", &P::book_metadata),
      field("number_digits", &P::number_digits),
      field("notes", &P::notes),
      field("citations", &P::citations),
      field("page_background", &P::page_background),
      field("forced_edge", &P::forced_edge));
  return table;
}

// The record is filled in a local, so a failed read hands the caller an error and no half-read
// style.
Result<ProjectStyleConfig> read_style_config(const Json& value) {
  JsonValueSource source(value);
  ProjectStyleConfig config{};
  if (auto read = read_value(source, config); !read) {
    // With no key recorded there is no place to name, so the reader's own error goes back
    // unchanged.
    if (source.key_path.empty()) return read.take_error();
    std::string path;
    // Keys are joined from the outermost inwards with a dot before each but the first:
    // chapter_header and then sink_pct give chapter_header.sink_pct.
    for (const std::string& key : source.key_path) path += (path.empty() ? "" : ".") + quoted_head(key);
    return err("at `" + path + "`: " + read.error());
  }
  return config;
}

}  // namespace tavlen::style
