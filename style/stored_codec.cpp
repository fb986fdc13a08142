// The style model of the stored book design.
#include "style/stored_codec.h"

#include "style/json_text.h"
#include "style/project_style.h"

namespace tavlen::style {

namespace {
// Packs the style model into a codec of plain functions for the project's services. Both strict
// reads pass through ProjectStyleConfig and back to JSON, so a style lacking doc_image_size comes
// out holding 100; a failed read passes its error on.
template <class Source>
Result<Json> rewritten(Source&& source) {
  if (!source) return source.take_error();
  return write_json_value(*source);
}
}  // namespace

project::StyleCodec project_style_codec() {
  project::StyleCodec codec;
  codec.default_value = [] { return write_json_value(ProjectStyleConfig{}); };
  codec.read_text = [](std::string_view text) { return rewritten(read_json_text<ProjectStyleConfig>(text)); };
  codec.read_value = [](const Json& value) { return rewritten(read_json_value<ProjectStyleConfig>(value)); };
  // Only parses: no record is involved, so absent keys stay absent.
  codec.parse_text = [](std::string_view text) { return parse_json_text(text); };
  return codec;
}

void provide_style(project::Services& services) { services.style = project_style_codec(); }

}  // namespace tavlen::style
