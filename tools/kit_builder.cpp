// "--build-genre-kits": the kit table, its thirteen variants and their template files.
#include <cstdio>
#include <system_error>

#include "common/ids.h"
#include "common/text.h"
#include "tools/genre_kits.h"

namespace tavlen::tools::genre_kits {

namespace fs = std::filesystem;

namespace {

// Where the kits are when the mode is given no folder: the source tree's, from its root.
constexpr const char* kDefaultKits = "tools/kits";

// One outline variant of a kit. Rows that share a folder form one kit and must stand next to each
// other, because variants() finds the end of a kit by comparing a row's folder with the next
// row's.
struct KitRow {
  const char* folder;
  const char* genre;
  // Goes to parse_setup and parse_pages, and is compared with the endings of note file names:
  // "memoir" takes in a note called "conventions-memoir.md" and leaves out
  // "conventions-literary.md".
  const char* tag;
  const char* outline;
  // Names the project and its template and, through template_file_name, the output file, so two
  // rows with the same name would write to the same path.
  const char* variant;
};

// The kits in build order; a kit's rows are its outline variants.
constexpr KitRow kKits[] = {
    {"romance", "Romance", "outline", "outline.md", "Romance Outline"},
    {"fantasy", "Fantasy", "outline", "outline.md", "Fantasy Outline"},
    {"thriller", "Thriller", "outline", "outline.md", "Thriller Outline"},
    {"mystery", "Mystery", "outline", "outline.md", "Mystery Outline"},
    {"literary-memoir", "Literary & Memoir", "literary", "outline-literary.md", "Literary Novel Outline"},
    {"literary-memoir", "Literary & Memoir", "memoir", "outline-memoir.md", "Memoir Outline"},
    {"non-fiction", "Non-Fiction", "outline", "outline.md", "Non-Fiction Outline"},
};

Variant outline_variant(const fs::path& kit_folder, const KitRow& row) {
  return {row.variant,
          std::string("The ") + row.genre +
              " kit, ready to start writing: placeholder chapters in beat order with guidance on every card, genre "
              "Codex sheets, front and back matter, and the kit's design.",
          kit_folder / row.outline, row.tag};
}

// Takes nothing but the genre from the row, so the rows of one kit must agree on it. Having no
// outline path is what makes read_kit leave the outline empty and KitWriter skip the beat
// chapters.
Variant bring_variant(const KitRow& row) {
  return {std::string(row.genre) + ": Bring Your Manuscript",
          std::string("The ") + row.genre +
              " kit for a book you've already started: the same setup, notes, Codex sheets, front and back matter and "
              "design, with no placeholder chapters. Import your manuscript into it.",
          std::nullopt, "bring"};
}

// Reads and checks every file of the variant before anything is written.
Result<KitProject> read_kit(const fs::path& kit_folder, const Variant& variant) {
  KitProject kit;
  auto setup_text = read(kit_folder / "setup.md");
  if (!setup_text) return setup_text.take_error();
  auto setup = parse_setup(*setup_text, variant.tag);
  if (!setup) return setup.take_error();
  kit.setup = std::move(*setup);
  auto codex_text = read(kit_folder / "codex.md");
  if (!codex_text) return codex_text.take_error();
  auto codex = parse_codex(*codex_text);
  if (!codex) return codex.take_error();
  kit.codex = std::move(*codex);
  // Both page files go through the same steps; the pointer in each pair says which list of the kit
  // receives the parsed pages.
  for (auto [name, pages] : {std::pair{"front-matter.md", &kit.front}, std::pair{"back-matter.md", &kit.back}}) {
    auto text = read(kit_folder / name);
    if (!text) return text.take_error();
    auto parsed = parse_pages(*text, variant.tag);
    if (!parsed) return parsed.take_error();
    *pages = std::move(*parsed);
  }
  // Without an outline kit.outline stays empty, which also drops the "Start here" note later on.
  if (variant.outline) {
    auto text = read(*variant.outline);
    if (!text) return text.take_error();
    auto outline = parse_outline(*text);
    if (!outline) return outline.take_error();
    kit.outline = std::move(*outline);
  }
  return kit;
}

}  // namespace

// Seven rows in six folders give seven outline variants and six manuscript ones. The
// literary-memoir folder, with two rows, yields Literary, Memoir and then a single "Bring Your
// Manuscript".
std::vector<std::pair<fs::path, Variant>> variants(const fs::path& kits_folder) {
  std::vector<std::pair<fs::path, Variant>> out;
  for (std::size_t i = 0; i < std::size(kKits); ++i) {
    const KitRow& row = kKits[i];
    const fs::path kit_folder = kits_folder / row.folder;
    out.emplace_back(kit_folder, outline_variant(kit_folder, row));
    // A kit's manuscript variant follows its last outline variant.
    if (i + 1 == std::size(kKits) || std::string_view(kKits[i + 1].folder) != row.folder) {
      out.emplace_back(kit_folder, bring_variant(row));
    }
  }
  return out;
}

// "Romance: Bring Your Manuscript" becomes "Romance - Bring Your Manuscript.tavlentemplate"; a
// colon is not allowed in Windows file names.
std::string template_file_name(const std::string& variant_name) {
  std::string name = variant_name;
  replace_all(name, ":", " -");
  return name + ".tavlentemplate";
}

Status build_variant(const fs::path& kit_folder, const Variant& variant, const std::string& checklist,
                     const fs::path& template_path, const project::Services& services) {
  // Reading comes first, so a kit with a missing or malformed file fails before a work folder
  // exists.
  auto kit = read_kit(kit_folder, variant);
  if (!kit) return kit.take_error();
  // A new id in the name keeps builds that run at the same time out of each other's folders.
  const fs::path work = fs::temp_directory_path() / ("tavlen-kit-" + new_uuid());
  kit->project_folder = work / "Kit";
  kit->name = variant.name;
  kit->description = variant.description;
  kit->tag = variant.tag;
  kit->kit_folder = kit_folder;
  kit->checklist = checklist;
  kit->template_path = template_path;
  // The status is kept rather than returned at once, so that the work folder is removed after a
  // failure too. The project database is local to write_kit_project and has gone out of scope by
  // then.
  Status written = write_kit_project(*kit, services);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return written;
}

// Takes the kits folder and the output folder, both optional, and answers the process exit code.
// The first variant that fails ends the run with 1; templates built before it stay in the output
// folder.
int run(const std::vector<std::string>& args, const epub_validate::ToolWorld& world) {
  const fs::path kits = args.empty() ? fs::path(kDefaultKits) : fs::path(args[0]);
  const fs::path out = args.size() >= 2 ? fs::path(args[1]) : kits / "build";
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "%s: %s\n", path_text(out).c_str(), ec.message().c_str());
    return 1;
  }
  // One launch checklist serves all the kits, so it is read once here and handed to each build.
  auto checklist = read(kits / "_shared" / "launch-checklist.md");
  if (!checklist) {
    std::fprintf(stderr, "%s\n", checklist.error().c_str());
    return 1;
  }
  std::vector<fs::path> built;
  for (const auto& [kit_folder, variant] : variants(kits)) {
    const fs::path path = out / template_file_name(variant.name);
    if (Status done = build_variant(kit_folder, variant, *checklist, path, world.services); !done) {
      std::fprintf(stderr, "%s: %s\n", variant.name.c_str(), done.error().c_str());
      return 1;
    }
    built.push_back(path);
  }
  std::printf("Built %zu templates:\n", built.size());
  for (const auto& path : built) std::printf("  %s\n", path_text(path).c_str());
  return 0;
}

}  // namespace tavlen::tools::genre_kits
