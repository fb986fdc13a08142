#include "typeset/page_boxes.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <array>
#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace tavlen::typeset {

namespace {

// The four numbers of a page's own MediaBox, or none.
std::optional<std::array<double, 4>> own_media_box(QPDFObjectHandle page) {
  if (!page.isDictionary() || !page.hasKey("/MediaBox")) return std::nullopt;
  QPDFObjectHandle box = page.getKey("/MediaBox");
  if (!box.isArray() || box.getArrayNItems() != 4) return std::nullopt;
  std::array<double, 4> numbers{};
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle item = box.getArrayItem(i);
    if (!item.isNumber()) return std::nullopt;
    numbers[i] = item.getNumericValue();
  }
  return numbers;
}

// The boxes' numbers as the file writes them, each worked out once: a long book's pages share a
// handful.
class BoxNumbers {
 public:
  QPDFObjectHandle box_of(float x0, float y0, float x1, float y1) {
    std::vector<QPDFObjectHandle> items;
    for (float v : {x0, y0, x1, y1}) items.push_back(QPDFObjectHandle::newReal(text_of(v)));
    return QPDFObjectHandle::newArray(items);
  }
  // The same box as the file writes it: "[x0 y0 x1 y1]".
  std::string box_text(float x0, float y0, float x1, float y1) {
    return "[" + text_of(x0) + " " + text_of(y0) + " " + text_of(x1) + " " + text_of(y1) + "]";
  }

 private:
  const std::string& text_of(float v) {
    auto [at, added] = texts_.try_emplace(v);
    if (added) at->second = QUtil::double_to_string(static_cast<double>(v), 4, true);
    return at->second;
  }
  std::map<float, std::string> texts_;
};

// A page's two boxes: the BleedBox its MediaBox, the TrimBox `b` points in from the outer edge,
// the top and the bottom.
struct PageBoxes {
  std::array<float, 4> bleed{};
  std::array<float, 4> trim{};
};

// The boxes of each page with its own MediaBox of four numbers (none for any other page).
std::vector<std::optional<PageBoxes>> boxes_of(const std::vector<QPDFObjectHandle>& pages, float b,
                                               bool right_to_left) {
  std::vector<std::optional<PageBoxes>> out(pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    auto media = own_media_box(pages[i]);
    if (!media) continue;
    auto x0 = static_cast<float>((*media)[0]);
    auto y0 = static_cast<float>((*media)[1]);
    auto x1 = static_cast<float>((*media)[2]);
    auto y1 = static_cast<float>((*media)[3]);
    bool odd = (i + 1) % 2 == 1;
    bool outer_right = odd != right_to_left;
    out[i] = PageBoxes{{x0, y0, x1, y1},
                       outer_right ? std::array<float, 4>{x0, y0 + b, x1 - b, y1 - b}
                                   : std::array<float, 4>{x0 + b, y0 + b, x1, y1 - b}};
  }
  return out;
}

// Gives each page its boxes in the parsed file, for a file written anew.
void set_boxes(const std::vector<QPDFObjectHandle>& pages, const std::vector<std::optional<PageBoxes>>& boxes) {
  BoxNumbers numbers;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!boxes[i]) continue;
    const auto& [bl, tr] = *boxes[i];
    QPDFObjectHandle page = pages[i];
    page.replaceKey("/BleedBox", numbers.box_of(bl[0], bl[1], bl[2], bl[3]));
    page.replaceKey("/TrimBox", numbers.box_of(tr[0], tr[1], tr[2], tr[3]));
  }
}

// Replaces every "<00AD>" (any case) in a character map text with "<002D>"; answers whether any
// was replaced.
bool soft_hyphens_as_hyphens(std::string& cmap) {
  bool changed = false;
  for (size_t at = 0; (at = cmap.find('<', at)) != std::string::npos; ++at) {
    if (cmap.size() - at < 6 || cmap[at + 5] != '>') continue;
    const std::string code = tavlen::ascii_upper(cmap.substr(at + 1, 4));
    if (code == "00AD") {
      cmap.replace(at + 1, 4, "002D");
      changed = true;
    }
  }
  return changed;
}

// A font's character map whose soft hyphens now read "-": the map's stream and its new text.
struct ChangedMap {
  QPDFObjectHandle stream;
  std::string text;
};

// The font's changed character map, or none when it has no soft hyphen.
std::optional<ChangedMap> spell_out_hyphens_of(QPDFObjectHandle font) {
  if (!font.isDictionary() || !font.hasKey("/ToUnicode")) return std::nullopt;
  QPDFObjectHandle cmap = font.getKey("/ToUnicode");
  if (!cmap.isStream()) return std::nullopt;
  auto data = cmap.getStreamData(qpdf_dl_generalized);
  std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  if (!soft_hyphens_as_hyphens(text)) return std::nullopt;
  return ChangedMap{cmap, std::move(text)};
}

// The engine draws the hyphen that line breaking adds as a glyph whose text is a soft hyphen, so
// copied or searched text shows none. Each font's character map gives it "-" instead. A soft
// hyphen the author typed is only ever drawn where it breaks the line, so it reads "-" too.
// Only the fonts that the pages and their form pictures use are read: reading every object of a
// long book took longer than typesetting it.
std::vector<ChangedMap> spell_out_inserted_hyphens(const std::vector<QPDFObjectHandle>& pages) {
  std::vector<ChangedMap> changed;
  std::set<QPDFObjGen> seen;
  auto fonts_of = [&](QPDFObjectHandle resources) {
    if (!resources.isDictionary() || !resources.hasKey("/Font")) return;
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (!fonts.isDictionary()) return;
    for (auto& [key, font] : fonts.ditems()) {
      if (font.isIndirect() && !seen.insert(font.getObjGen()).second) continue;
      if (auto cmap = spell_out_hyphens_of(font)) changed.push_back(std::move(*cmap));
    }
  };
  for (QPDFObjectHandle page : pages) {
    QPDFPageObjectHelper helper(page);
    fonts_of(helper.getAttribute("/Resources", false));
    helper.forEachFormXObject(true, [&](QPDFObjectHandle& form, QPDFObjectHandle&, std::string const&) {
      fonts_of(form.getDict().getKey("/Resources"));
    });
  }
  return changed;
}

// The offset that the file's last "startxref" names, when it names a classic cross-reference
// table ("xref" at that offset); none for a cross-reference stream or a damaged end.
std::optional<std::size_t> classic_xref_offset(const std::string& pdf) {
  const std::size_t at = pdf.rfind("startxref");
  if (at == std::string::npos) return std::nullopt;
  std::size_t i = pdf.find_first_not_of(" \r\n", at + 9);
  if (i == std::string::npos || !tavlen::is_ascii_digit(pdf[i])) return std::nullopt;
  std::size_t offset = 0;
  for (; i < pdf.size() && tavlen::is_ascii_digit(pdf[i]) && offset < pdf.size(); ++i) {
    offset = offset * 10 + static_cast<std::size_t>(pdf[i] - '0');
  }
  if (offset >= pdf.size() || pdf.compare(offset, 4, "xref") != 0) return std::nullopt;
  return offset;
}

// One object of the update: its number and generation, and its text between "obj" and "endobj".
struct ChangedObject {
  int id = 0;
  int generation = 0;
  std::string body;
};

// The catalog's mark information without a /Suspects of false, which is the default: poppler
// (22.12, Debian's) reports "Suspects object is wrong type (boolean)" for any /Suspects that is
// not true, on every tool an author or a printer runs. /Marked stays. Answers the object that
// changed (the mark information when it is an object of its own, else the catalog), or none.
std::optional<QPDFObjectHandle> drop_false_suspects(QPDF& doc) {
  QPDFObjectHandle root = doc.getRoot();
  QPDFObjectHandle marks = root.getKey("/MarkInfo");
  if (!marks.isDictionary() || !marks.hasKey("/Suspects")) return std::nullopt;
  QPDFObjectHandle suspects = marks.getKey("/Suspects");
  if (!suspects.isBool() || suspects.getBoolValue()) return std::nullopt;
  marks.removeKey("/Suspects");
  return marks.isIndirect() ? marks : root;
}

// The dictionary of the object that starts at `offset` ("N G obj <<...>> endobj"), without its
// closing ">>", when it is a plain dictionary that names neither box; none otherwise.
std::optional<std::string_view> open_page_dictionary(std::string_view pdf, std::size_t offset) {
  if (offset >= pdf.size()) return std::nullopt;
  const std::size_t obj = pdf.find("obj", offset);
  const std::size_t end = pdf.find("endobj", offset);
  if (obj == std::string_view::npos || end == std::string_view::npos || obj >= end) return std::nullopt;
  std::string_view body = pdf.substr(obj + 3, end - obj - 3);
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  const std::size_t last = body.find_last_not_of(" \t\r\n");
  if (first == std::string_view::npos || last < first + 3) return std::nullopt;
  body = body.substr(first, last - first + 1);
  if (body.substr(0, 2) != "<<" || body.substr(body.size() - 2) != ">>") return std::nullopt;
  for (std::string_view word : {"stream", "/BleedBox", "/TrimBox", "endobj"}) {
    if (body.find(word) != std::string_view::npos) return std::nullopt;
  }
  return body.substr(0, body.size() - 2);
}

// The pages, the character maps and the other changed objects as the update writes them, in that
// order. A page keeps the text
// the engine wrote for it, its boxes added at the end of its dictionary; a page whose text is not
// a plain dictionary is written from its parsed form.
std::vector<ChangedObject> changed_objects(std::string_view pdf, QPDF& doc, const std::vector<QPDFObjectHandle>& pages,
                                           const std::vector<std::optional<PageBoxes>>& boxes,
                                           const std::vector<ChangedMap>& cmaps,
                                           const std::vector<QPDFObjectHandle>& others) {
  const std::map<QPDFObjGen, QPDFXRefEntry> xref = doc.getXRefTable();
  BoxNumbers numbers;
  std::vector<ChangedObject> objects;
  for (size_t i = 0; i < pages.size(); ++i) {
    QPDFObjectHandle page = pages[i];
    if (!page.isIndirect() || !boxes[i]) continue;
    const auto& [bl, tr] = *boxes[i];
    const auto entry = xref.find(page.getObjGen());
    std::optional<std::string_view> open;
    if (entry != xref.end() && entry->second.getType() == 1) {
      open = open_page_dictionary(pdf, static_cast<std::size_t>(entry->second.getOffset()));
    }
    if (open) {
      objects.push_back({page.getObjectID(), page.getGeneration(),
                         std::string(*open) + "  /BleedBox " + numbers.box_text(bl[0], bl[1], bl[2], bl[3]) +
                             "\n  /TrimBox " + numbers.box_text(tr[0], tr[1], tr[2], tr[3]) + "\n>>"});
      continue;
    }
    page.replaceKey("/BleedBox", numbers.box_of(bl[0], bl[1], bl[2], bl[3]));
    page.replaceKey("/TrimBox", numbers.box_of(tr[0], tr[1], tr[2], tr[3]));
    objects.push_back({page.getObjectID(), page.getGeneration(), page.unparseResolved()});
  }
  for (const ChangedMap& cmap : cmaps) {
    QPDFObjectHandle stream = cmap.stream;
    if (!stream.isIndirect()) continue;
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    for (auto& [key, value] : stream.getDict().ditems()) {
      if (key != "/Length" && key != "/Filter" && key != "/DecodeParms") dict.replaceKey(key, value);
    }
    dict.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(cmap.text.size())));
    objects.push_back({stream.getObjectID(), stream.getGeneration(),
                       dict.unparse() + "\nstream\n" + cmap.text + "\nendstream"});
  }
  for (QPDFObjectHandle other : others) {
    if (other.isIndirect()) objects.push_back({other.getObjectID(), other.getGeneration(), other.unparseResolved()});
  }
  return objects;
}

// The changed objects as an incremental update to append: the engine's file stays byte for byte
// in front, so nothing else of it is read or written again.
std::string update_of(const std::string& pdf, QPDF& doc, std::size_t previous_xref,
                      const std::vector<ChangedObject>& objects) {
  std::map<int, std::pair<int, std::size_t>> offsets;  // object -> (generation, offset)
  std::string out = "\n";
  for (const ChangedObject& object : objects) {
    offsets[object.id] = {object.generation, pdf.size() + out.size()};
    out += std::to_string(object.id) + " " + std::to_string(object.generation) + " obj\n" + object.body +
           "\nendobj\n";
  }
  const std::size_t xref = pdf.size() + out.size();
  out += "xref\n";
  char entry[32];
  for (const auto& [id, place] : offsets) {
    std::snprintf(entry, sizeof entry, "%010zu %05d n \n", place.second, place.first);
    out += std::to_string(id) + " 1\n" + entry;
  }
  QPDFObjectHandle trailer = QPDFObjectHandle::newDictionary();
  for (auto& [key, value] : doc.getTrailer().ditems()) {
    if (key != "/Prev" && key != "/XRefStm") trailer.replaceKey(key, value);
  }
  trailer.replaceKey("/Prev", QPDFObjectHandle::newInteger(static_cast<long long>(previous_xref)));
  out += "trailer\n" + trailer.unparse() + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Gives each page its boxes and each changed character map its text in the parsed file, for a
// file written anew.
void set_boxes_and_maps(const std::vector<QPDFObjectHandle>& pages, const std::vector<std::optional<PageBoxes>>& boxes,
                        const std::vector<ChangedMap>& cmaps) {
  set_boxes(pages, boxes);
  for (const ChangedMap& cmap : cmaps) {
    QPDFObjectHandle stream = cmap.stream;
    stream.replaceStreamData(cmap.text, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  }
}

}  // namespace

void set_page_boxes_in(QPDF& doc, float bleed_in, bool right_to_left) {
  std::vector<QPDFObjectHandle> pages;
  for (auto& page : QPDFPageDocumentHelper(doc).getAllPages()) pages.push_back(page.getObjectHandle());
  set_boxes_and_maps(pages, boxes_of(pages, bleed_in * 72.0f, right_to_left), spell_out_inserted_hyphens(pages));
  (void)drop_false_suspects(doc);
}

tavlen::Status set_page_boxes(std::string& pdf, float bleed_in, bool right_to_left) {
  auto update = page_boxes_update(pdf, bleed_in, right_to_left);
  if (!update) return update.take_error();
  pdf += *update;
  return {};
}

tavlen::Result<std::string> page_boxes_update(std::string& pdf, float bleed_in, bool right_to_left,
                                              std::shared_ptr<void>* parsed) {
  const float b = bleed_in * 72.0f;
  const std::optional<std::size_t> previous = classic_xref_offset(pdf);
  struct Parsed {
    QPDF doc;
    std::vector<QPDFObjectHandle> pages;
    std::vector<ChangedMap> cmaps;
  };
  auto held = std::make_shared<Parsed>();
  QPDF& doc = held->doc;
  std::vector<QPDFObjectHandle>& pages = held->pages;
  try {
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("print.pdf", pdf.data(), pdf.size());
    for (auto& page : QPDFPageDocumentHelper(doc).getAllPages()) pages.push_back(page.getObjectHandle());
  } catch (const std::exception& e) {
    return tavlen::err(std::string("could not re-open the PDF (") + e.what() + ")");
  }
  try {
    const std::vector<std::optional<PageBoxes>> boxes = boxes_of(pages, b, right_to_left);
    auto& cmaps = held->cmaps = spell_out_inserted_hyphens(pages);
    std::vector<QPDFObjectHandle> others;
    if (auto marks = drop_false_suspects(doc)) others.push_back(*marks);
    if (previous) {
      std::string update = update_of(pdf, doc, *previous, changed_objects(pdf, doc, pages, boxes, cmaps, others));
      if (parsed) *parsed = std::move(held);
      return update;
    }
    set_boxes_and_maps(pages, boxes, cmaps);
    QPDFWriter writer(doc);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    pdf.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& e) {
    return tavlen::err(std::string("could not write the PDF back (") + e.what() + ")");
  }
  return std::string();
}

}  // namespace tavlen::typeset
