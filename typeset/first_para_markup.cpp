#include "typeset/first_para_markup.h"

#include "typeset/block_markup.h"

namespace tavlen::typeset {

std::string render_first_para_node(const document::TiptapNode& paragraph,
                                   const std::vector<const document::TiptapNode*>& /*lead_ins*/,
                                   const style::ProjectStyleConfig& style, bool /*nested*/,
                                   const std::optional<std::string>& pictures_folder) {
  std::string inline_markup = typst_inline_slice(paragraph.content, style, pictures_folder);
  return "\n" + inline_markup + take_deferred_notes_typst(style) + "\n";
}

}  // namespace tavlen::typeset
