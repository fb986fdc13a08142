// The conversation-name migration: old "name" messages, which labelled the message beside them,
// become the "speakerName" of that message.
#include "document/tiptap.h"
#include "common/text.h"

namespace tavlen::document {

namespace {

bool is_message(const TiptapNode& node) { return node.type == NodeKind::ConversationMessage; }

// A message whose "msgType" is missing or not a string is an ordinary message, which can receive a
// name.
bool is_label(const TiptapNode& node) {
  if (!is_message(node)) return false;
  const Json* kind = node.attrs.find("msgType");
  return kind && kind->is_string() && kind->get_ref<const std::string&>() == "name";
}

// Targets are gathered as indexes while the list is unchanged, then the names are set, and only
// then are the labels removed. Removing a label earlier would shift the indexes still to be used.
void migrate_messages(std::vector<TiptapNode>& children) {
  std::vector<std::pair<size_t, std::string>> pairs;
  bool any_label = false;
  for (size_t i = 0; i < children.size(); ++i) {
    if (!is_label(children[i])) continue;
    any_label = true;
    std::string name;
    for (const auto& part : children[i].content)
      if (part.type == NodeKind::Text && part.text) name += *part.text;
    std::string trimmed(trim_white_space(name));
    // A blank label names nobody, but any_label is already set, so it is still removed below.
    if (trimmed.empty()) continue;
    auto labellable = [&](size_t k) { return is_message(children[k]) && !is_label(children[k]); };
    std::optional<size_t> target;
    // The nearest ordinary message before the label wins, passing over other labels; one after it
    // is sought only when none stands before. For a label at 0 and a message at 1, this loop runs
    // zero times and the next picks 1.
    for (size_t k = i; k-- > 0;)
      if (labellable(k)) {
        target = k;
        break;
      }
    if (!target)
      for (size_t k = i + 1; k < children.size(); ++k)
        if (labellable(k)) {
          target = k;
          break;
        }
    if (target) pairs.emplace_back(*target, std::move(trimmed));
  }
  if (!any_label) return;
  for (auto& [target, name] : pairs) children[target].attrs.set("speakerName", Json(std::move(name)));
  std::vector<TiptapNode> kept;
  kept.reserve(children.size());
  for (auto& child : children)
    if (!is_label(child)) kept.push_back(std::move(child));
  children = std::move(kept);
}

}  // namespace

void migrate_conversation_names(TiptapNode& node) {
  // Labels go before the descent, so the recursion visits only the children that were kept.
  if (node.type == NodeKind::Conversation) migrate_messages(node.content);
  for (auto& child : node.content) migrate_conversation_names(child);
}

}  // namespace tavlen::document
