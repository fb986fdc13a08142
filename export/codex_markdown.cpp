// The codex Markdown export: the text built in one string, the pictures copied beside it.
#include "export/codex_markdown.h"

#include <system_error>

#include "common/atomic_file.h"
#include "common/text.h"

namespace tavlen::exports {

namespace fs = std::filesystem;

// Writes the codex as Markdown text and copies its pictures beside it. MarkdownWriter goes through
// the entries once and appends to one string, while picture_link records each file it links; the
// export then copies the recorded files and saves the text last. The folder name goes both into
// the links and onto the disk, so both uses must get the same one. Names and prose pass through
// this escape, which turns "a_b" into "a\_b".
std::string md(std::string_view text) {
  std::string out;
  for (char c : tavlen::trim_white_space(text)) {
    switch (c) {
      case '#': case '*': case '<': case '>': case '[': case '\\': case ']': case '_': case '`': case '|':
        out += '\\';
        break;
      default:
        break;
    }
    out += c;
  }
  return out;
}

// The text is split before it is escaped, because md trims only the two ends and would leave inner
// line breaks as they are.
std::string md_block(std::string_view text) {
  std::string out;
  for (std::string_view paragraph : paragraphs(text)) {
    if (!out.empty()) out += "\n\n";
    out += md(paragraph);
  }
  return out;
}

namespace {

// The book and the folder name are held by reference and must outlive the writer. run moves the
// result out, so one writer serves one run.
class MarkdownWriter {
 public:
  // The marker sets the sheet's heading level. With front matter the title has "#", sections "##",
  // sheets "###" and groups "####"; without it sheets have "#" and groups "##".
  MarkdownWriter(const CodexBook& book, std::string_view picture_folder)
      : book_(book), folder_(picture_folder), marker_(book.front_matter ? "###" : "#") {}

  CodexMarkdown run() {
    if (book_.front_matter) {
      out_.text += "# " + md(book_.title) + " — Codex\n\n";
      if (!tavlen::is_blank(book_.subtitle)) out_.text += "*" + md(book_.subtitle) + "*\n\n";
      if (book_.entries.empty()) out_.text += "*This Codex is empty.*\n";
    }
    // An optional keeps "no entry seen yet" apart from a blank section.
    std::optional<std::string> section;
    for (const SheetEntry& entry : book_.entries) {
      if (book_.front_matter) {
        std::string here(tavlen::trim_white_space(entry.section));
        // Only the section just before is compared, so a section that comes back gets its heading
        // again: entries in A, A, B, A give three headings. A blank section is remembered too,
        // though it prints none.
        if (!section || *section != here) {
          section = here;
          if (!here.empty()) out_.text += "## " + md(here) + "\n\n";
        }
      }
      write_entry(entry);
    }
    std::string& text = out_.text;
    // The parts end in blank lines, so the surplus is cut and one line feed put back. An empty
    // book without front matter comes out as that line feed alone.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r'))
      text.pop_back();
    text += '\n';
    return std::move(out_);
  }

 private:
  void write_entry(const SheetEntry& entry) {
    std::string& text = out_.text;
    text += marker_ + " " + md(entry.name) + "\n\n";
    if (entry.portrait) {
      if (auto link = picture_link(*entry.portrait, entry.name)) text += *link + "\n\n";
    }
    if (!tavlen::is_blank(entry.role)) text += "*" + md(entry.role) + "*\n\n";
    std::string aliases;
    for (const std::string& alias : entry.aliases) {
      if (tavlen::is_blank(alias)) continue;
      if (!aliases.empty()) aliases += ", ";
      aliases += md(alias);
    }
    if (!aliases.empty()) text += "Also known as: " + aliases + "\n\n";
    if (!tavlen::is_blank(entry.summary)) text += md_block(entry.summary) + "\n\n";
    text += field_list(entry.identity);
    if (!tavlen::is_blank(entry.description)) text += md_block(entry.description) + "\n\n";
    for (const SheetGroup& group : entry.groups) {
      std::string fields = field_list(group.fields);
      // field_list returns an empty string when no field is shown, and the group's heading is then
      // left out with it.
      if (fields.empty()) continue;
      // The extra "#" puts the group one level below its sheet.
      if (!tavlen::is_blank(group.title)) text += marker_ + "# " + md(group.title) + "\n\n";
      text += fields;
    }
    std::vector<std::string> gallery;
    for (const std::string& name : entry.gallery) {
      if (auto link = picture_link(name, entry.name)) gallery.push_back(std::move(*link));
    }
    if (!gallery.empty()) {
      text += marker_ + "# Gallery\n\n";
      for (std::size_t i = 0; i < gallery.size(); ++i) text += (i ? "\n\n" : "") + gallery[i];
      text += "\n\n";
    }
    std::string mentions;
    for (const SheetAppearance& a : entry.appears_in) {
      if (a.count > 0) mentions += "- " + md(a.name) + " (" + std::to_string(a.count) + ")\n";
    }
    // Each item ends in one line feed, and the one added here makes the blank line that closes the
    // list.
    if (!mentions.empty()) text += marker_ + "# Mentions\n\n" + mentions + "\n";
  }

  // Returns either nothing or text that ends in a blank line, so callers can append the next part
  // directly. A short field is a list item on its own line; a long one is a bold label with
  // paragraphs below.
  static std::string field_list(const std::vector<SheetField>& fields) {
    std::string out;
    for (const SheetField& field : fields) {
      if (!field_shown(field)) continue;
      if (field.long_) {
        // Right after a list item its heading line would be read as part of that item.
        if (!out.empty() && !out.ends_with("\n\n")) out += '\n';
        out += "**" + md(field.label) + "**\n\n" + md_block(field.value) + "\n\n";
      } else {
        out += "- **" + md(field.label) + ":** " + md(field.value) + "\n";
      }
    }
    if (!out.empty() && !out.ends_with("\n\n")) out += '\n';
    return out;
  }

  // Making a link also records the file for copying, so it must be called only for links that go
  // into the text.
  std::optional<std::string> picture_link(std::string_view stored, std::string_view text) {
    auto found = image_path(book_.project_root, stored);
    if (!found || !found->has_filename()) return std::nullopt;
    std::string file = path_text(found->filename());
    bool known = false;
    // A picture used as the portrait and again in the gallery is recorded once but linked both
    // times.
    for (const auto& [path, name] : out_.pictures) known = known || name == file;
    if (!known) out_.pictures.emplace_back(*found, file);
    // The angle brackets let the target hold spaces, which the folder name has: "Notes.md" goes
    // with "Notes images".
    return "![" + md(text) + "](<" + std::string(folder_) + "/" + file + ">)";
  }

  const CodexBook& book_;
  std::string_view folder_;
  std::string marker_;
  CodexMarkdown out_;
};

}  // namespace

CodexMarkdown build_markdown(const CodexBook& book, std::string_view picture_folder) {
  return MarkdownWriter(book, picture_folder).run();
}

std::string picture_folder_name(const fs::path& output_path) {
  std::string stem = output_path.has_stem() ? path_text(output_path.stem()) : "";
  return (stem.empty() ? std::string("Codex") : stem) + " images";
}

tavlen::Status export_codex_markdown(const fs::path& output_path, const CodexBook& book) {
  const std::string folder_name = picture_folder_name(output_path);
  CodexMarkdown built = build_markdown(book, folder_name);
  // A book without usable pictures makes no folder.
  if (!built.pictures.empty()) {
    const fs::path folder = output_path.parent_path() / folder_name;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return tavlen::err("Could not make the images folder: " + ec.message());
    // Pictures are copied before the text is saved, so a failed copy returns without writing a
    // Markdown file whose links lead nowhere.
    for (const auto& [source, name] : built.pictures) {
      if (tavlen::Status copied = tavlen::copy_file_synced(source, folder / name, true); !copied)
        return tavlen::err("Could not copy the picture " + name + ": " + copied.error());
    }
  }
  if (auto written = save_export_file(output_path, built.text); !written)
    return tavlen::err("Could not save the Markdown file: " + written.error());
  return {};
}

}  // namespace tavlen::exports
