#include "typeset/page_boxes.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <array>
#include <cctype>
#include <exception>
#include <optional>
#include <vector>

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

QPDFObjectHandle box_of(float x0, float y0, float x1, float y1) {
  std::vector<QPDFObjectHandle> items;
  for (float v : {x0, y0, x1, y1}) items.push_back(QPDFObjectHandle::newReal(static_cast<double>(v), 4, true));
  return QPDFObjectHandle::newArray(items);
}

// Replaces every "<00AD>" (any case) in a character map text with "<002D>"; answers whether any
// was replaced.
bool soft_hyphens_as_hyphens(std::string& cmap) {
  bool changed = false;
  for (size_t at = 0; (at = cmap.find('<', at)) != std::string::npos; ++at) {
    if (cmap.size() - at < 6 || cmap[at + 5] != '>') continue;
    std::string code = cmap.substr(at + 1, 4);
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (code == "00AD") {
      cmap.replace(at + 1, 4, "002D");
      changed = true;
    }
  }
  return changed;
}

// The engine draws the hyphen that line breaking adds as a glyph whose text is a soft hyphen, so
// copied or searched text shows none. Each font's character map gives it "-" instead. A soft
// hyphen the author typed is only ever drawn where it breaks the line, so it reads "-" too.
void spell_out_inserted_hyphens(QPDF& doc) {
  for (auto& object : doc.getAllObjects()) {
    if (!object.isDictionary() || !object.hasKey("/ToUnicode")) continue;
    QPDFObjectHandle cmap = object.getKey("/ToUnicode");
    if (!cmap.isStream()) continue;
    auto data = cmap.getStreamData(qpdf_dl_generalized);
    std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    if (soft_hyphens_as_hyphens(text)) {
      cmap.replaceStreamData(text, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
  }
}

}  // namespace

tavlen::Status set_page_boxes(std::string& pdf, float bleed_in, bool right_to_left) {
  const float b = bleed_in * 72.0f;
  QPDF doc;
  std::vector<QPDFObjectHandle> pages;
  try {
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("print.pdf", pdf.data(), pdf.size());
    for (auto& page : QPDFPageDocumentHelper(doc).getAllPages()) pages.push_back(page.getObjectHandle());
  } catch (const std::exception& e) {
    return tavlen::err(std::string("could not re-open the PDF (") + e.what() + ")");
  }
  try {
    for (size_t i = 0; i < pages.size(); ++i) {
      auto media = own_media_box(pages[i]);
      if (!media) continue;
      auto x0 = static_cast<float>((*media)[0]);
      auto y0 = static_cast<float>((*media)[1]);
      auto x1 = static_cast<float>((*media)[2]);
      auto y1 = static_cast<float>((*media)[3]);
      bool odd = (i + 1) % 2 == 1;
      bool outer_right = odd != right_to_left;
      pages[i].replaceKey("/BleedBox", box_of(x0, y0, x1, y1));
      pages[i].replaceKey("/TrimBox", outer_right ? box_of(x0, y0 + b, x1 - b, y1 - b)
                                                  : box_of(x0 + b, y0 + b, x1, y1 - b));
    }
    spell_out_inserted_hyphens(doc);
    QPDFWriter writer(doc);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    pdf.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& e) {
    return tavlen::err(std::string("could not write the PDF back (") + e.what() + ")");
  }
  return {};
}

}  // namespace tavlen::typeset
