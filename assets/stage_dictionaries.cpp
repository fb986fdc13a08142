// Build tool: stages the spell checker's 16 Hunspell dictionaries from Debian's hunspell-*
// packages as "dictionaries/{locale}/{locale}.aff" and ".dic" with the package's copyright file as
// "LICENSE" (and, beside the English ones, a "README.txt" naming the source), all in UTF-8: a dictionary in a legacy encoding (pl_PL in
// ISO8859-2, nb_NO in ISO8859-1) is converted and its SET line rewritten, since the interface's
// checkers are handed text.
//
// Usage: tavlen_stage_dictionaries <hunspell folder> <documentation folder> <output folder>
#include <unicode/ucnv.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/atomic_file.h"
#include "common/result.h"
#include "common/text.h"

namespace fs = std::filesystem;
using tavlen::err;
using tavlen::Result;
using tavlen::Status;

namespace {

struct Dictionary {
  const char* locale;   // the interface's name, and the file names
  const char* source;   // the file stem in the hunspell folder
  const char* package;  // the Debian package whose copyright file is the licence
  const char* language;
};

// In the order of the interface's language choices.
constexpr Dictionary kDictionaries[] = {
    {"en-us", "en_US", "hunspell-en-us", "English (US)"},
    {"en-gb", "en_GB", "hunspell-en-gb", "English (UK)"},
    {"en-ca", "en_CA", "hunspell-en-ca", "English (Canada)"},
    {"en-au", "en_AU", "hunspell-en-au", "English (Australia)"},
    {"es-es", "es_ES", "hunspell-es", "Spanish (Spain)"},
    {"es-mx", "es_MX", "hunspell-es", "Spanish (Mexico)"},
    {"de-de", "de_DE", "hunspell-de-de", "German (Germany)"},
    {"de-ch", "de_CH", "hunspell-de-ch", "German (Switzerland)"},
    {"fr-fr", "fr_FR", "hunspell-fr-classical", "French"},
    {"it-it", "it_IT", "hunspell-it", "Italian"},
    {"nl-nl", "nl_NL", "hunspell-nl", "Dutch"},
    {"pt-pt", "pt_PT", "hunspell-pt-pt", "Portuguese (Portugal)"},
    {"sv-se", "sv_SE", "hunspell-sv", "Swedish"},
    {"tr-tr", "tr_TR", "hunspell-tr", "Turkish"},
    {"nb-no", "nb_NO", "hunspell-no", "Norwegian (Bokmål)"},
    {"pl-pl", "pl_PL", "hunspell-pl", "Polish"},
};

// The encoding that the affix file's SET line names, "UTF-8" when it names none.
std::string declared_encoding(std::string_view aff) {
  std::size_t at = 0;
  while (at < aff.size()) {
    std::size_t end = aff.find('\n', at);
    if (end == std::string_view::npos) end = aff.size();
    std::string_view line = aff.substr(at, end - at);
    if (line.starts_with("SET ") || line.starts_with("SET\t")) {
      std::string name(line.substr(4));
      while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t')) name.pop_back();
      while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
      return name;
    }
    at = end + 1;
  }
  return "UTF-8";
}

bool is_utf8_name(std::string_view name) { return name == "UTF-8" || name == "utf-8" || name == "UTF8"; }

Result<std::string> to_utf8(const std::string& bytes, const std::string& encoding, const std::string& what) {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t capacity = static_cast<int32_t>(bytes.size() * 3 + 16);
  std::string out(static_cast<std::size_t>(capacity), '\0');
  const int32_t n = ucnv_convert("UTF-8", encoding.c_str(), out.data(), capacity, bytes.data(),
                                 static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return err("Could not convert " + what + " from " + encoding + ": " + u_errorName(status) + ".");
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// The affix file's SET line, whatever encoding it named, now naming UTF-8.
std::string with_utf8_set_line(std::string aff) {
  for (std::size_t at = 0; at < aff.size();) {
    std::size_t end = aff.find('\n', at);
    if (end == std::string::npos) end = aff.size();
    if (aff.compare(at, 4, "SET ") == 0 || aff.compare(at, 4, "SET\t") == 0) {
      std::size_t stop = end;
      if (stop > at && aff[stop - 1] == '\r') --stop;
      return aff.replace(at, stop - at, "SET UTF-8");
    }
    at = end + 1;
  }
  return aff;
}

Status stage(const Dictionary& d, const fs::path& hunspell, const fs::path& docs, const fs::path& out) {
  const fs::path folder = out / "dictionaries" / d.locale;
  auto aff = tavlen::read_file(hunspell / (std::string(d.source) + ".aff"));
  if (!aff) return err(aff.error() + " Install the Debian package " + d.package + ".");
  auto dic = tavlen::read_file(hunspell / (std::string(d.source) + ".dic"));
  if (!dic) return dic.take_error();
  auto licence = tavlen::read_file(docs / d.package / "copyright");
  if (!licence) return licence.take_error();

  const std::string encoding = declared_encoding(*aff);
  std::string aff_text = *aff, dic_text = *dic;
  if (!is_utf8_name(encoding)) {
    auto converted_aff = to_utf8(aff_text, encoding, std::string(d.source) + ".aff");
    if (!converted_aff) return converted_aff.take_error();
    auto converted_dic = to_utf8(dic_text, encoding, std::string(d.source) + ".dic");
    if (!converted_dic) return converted_dic.take_error();
    aff_text = with_utf8_set_line(std::move(*converted_aff));
    dic_text = std::move(*converted_dic);
  }
  if (!tavlen::is_valid_utf8(aff_text) || !tavlen::is_valid_utf8(dic_text))
    return err(std::string("The ") + d.source + " dictionary is not valid UTF-8 although it says so.");

  const std::string readme = std::string("Hunspell dictionary for ") + d.language + ", from the Debian package " +
                             d.package + " (" + d.source + ")" +
                             (is_utf8_name(encoding) ? "" : ", converted from " + encoding + " to UTF-8") +
                             ". Its licence is in LICENSE.\n";
  for (const auto& [name, text] : {std::pair<std::string, const std::string*>{std::string(d.locale) + ".aff", &aff_text},
                                   {std::string(d.locale) + ".dic", &dic_text},
                                   {"LICENSE", &*licence}}) {
    if (auto written = tavlen::write_file_atomic(folder / name, *text); !written) return written;
  }
  if (std::string_view(d.locale).starts_with("en-")) return {};
  return tavlen::write_file_atomic(folder / "README.txt", readme);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <hunspell folder> <documentation folder> <output folder>\n", argv[0]);
    return 2;
  }
  for (const Dictionary& d : kDictionaries) {
    if (auto staged = stage(d, argv[1], argv[2], argv[3]); !staged) {
      std::fprintf(stderr, "%s\n", staged.error().c_str());
      return 1;
    }
  }
  return 0;
}
