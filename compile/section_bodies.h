// The parsed bodies of the sections of one export: each section's TipTap JSON text is parsed
// once, before the writer runs, and every pass of the writer finds the parsed body by its text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compile/section.h"
#include "document/tiptap.h"

namespace tavlen::compile {

class SectionBodies {
 public:
  SectionBodies() = default;
  // Every section's body, parsed now.
  explicit SectionBodies(const std::vector<Section>& sections);
  // Bodies that look in `earlier` first (the export's, which must outlive these) and keep what
  // they parse beyond it: a text the writer made of its own (a filled-in copyright page, a
  // preview's section) is parsed once too.
  explicit SectionBodies(const SectionBodies* earlier) : earlier_(earlier) {}

  SectionBodies(const SectionBodies&) = delete;
  SectionBodies& operator=(const SectionBodies&) = delete;
  SectionBodies(SectionBodies&&) = default;
  SectionBodies& operator=(SectionBodies&&) = default;

  // The body of this TipTap JSON text, parsed by TiptapDoc::parse on first use. The reference
  // stays valid as long as these bodies do.
  const document::TiptapDoc& of(std::string_view content);
  // The body of this text when it has been parsed; null otherwise.
  const document::TiptapDoc* find(std::string_view content) const;

 private:
  // Texts are looked up without copying them.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  const SectionBodies* earlier_ = nullptr;
  std::unordered_map<std::string, document::TiptapDoc, TextHash, std::equal_to<>> parsed_;
};

}  // namespace tavlen::compile
