// The timeline exports: the PNG written as it came once it reads as one, one PDF page holding it, and the Word outline.
#include "export/timeline_export.h"

#include <vips/vips.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <sstream>

#include "docx/builder.h"
#include "export/codex_book.h"
#include "export/internal/record_reader.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_pixels.h"

namespace tavlen::exports {

using tavlen::err;
using tavlen::Json;
using tavlen::Result;
using internal::Fields;
using internal::read_list;

namespace {

Result<TimelinePaper> read_paper(const Json& value) {
  auto text = registry::read_arg<std::string>(value);
  if (!text) return err(text.error());
  if (*text == "fit") return TimelinePaper::fit;
  if (*text == "a4") return TimelinePaper::a4;
  if (*text == "letter") return TimelinePaper::letter;
  return err("unknown variant `" + *text + "`, expected one of `fit`, `a4`, `letter`");
}

Result<OutlineEvent> read_event(const Json& value) {
  if (!value.is_object()) return err(registry::expected_but_found("an outline event (an object)", value));
  Fields f(value);
  OutlineEvent out;
  for (auto [key, field] : {std::pair{"title", &out.title}, std::pair{"date", &out.date}, std::pair{"gap", &out.gap},
                            std::pair{"document", &out.document}, std::pair{"characters", &out.characters},
                            std::pair{"notes", &out.notes}}) {
    if (auto r = f.read(key, *field, true); !r) return err(r.error());
  }
  return out;
}

Result<OutlinePlotline> read_plotline(const Json& value) {
  if (!value.is_object()) return err(registry::expected_but_found("an outline plotline (an object)", value));
  Fields f(value);
  OutlinePlotline out;
  if (auto r = f.read("name", out.name, true); !r) return err(r.error());
  if (auto r = f.read("events", out.events, true, &read_list<OutlineEvent, read_event>); !r) return err(r.error());
  return out;
}

// A picture decoded as PNG and flattened onto white: 8-bit RGB pixels, row by row.
struct RgbPixels {
  int width = 0, height = 0;
  std::string bytes;
};

using pictures::VipsImageRef;

std::string vips_message() {
  std::string message = vips_error_buffer();
  vips_error_clear();
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message.empty() ? "the picture could not be decoded" : message;
}

// The page's PNG decoded whole into memory: bytes that are no PNG, or a PNG cut short or damaged
// anywhere in its pixels, are refused every time in the export's words.
Result<VipsImageRef> decoded_png(std::string_view png) {
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  if (!png.starts_with(kSignature)) return err("Could not read the exported image: it is not a PNG picture.");
  auto image = pictures::decode_picture(png, pictures::PictureOrigin::outside,
                                       {.fail_on = VIPS_FAIL_ON_ERROR, .store_size = false});
  if (!image) return err("Could not read the exported image: " + image.error());
  return image;
}

// Bytes the PNG export may write: a whole PNG picture, every row of it decoded.
tavlen::Status check_png(std::string_view png) {
  if (auto image = decoded_png(png); !image) return image.take_error();
  return {};
}

Result<RgbPixels> decode_png(std::string_view png) {
  auto in = decoded_png(png);
  if (!in) return in.take_error();
  RgbPixels out;
  out.width = vips_image_get_width(in->get());
  out.height = vips_image_get_height(in->get());
  // A transparent canvas is laid on white, as it shows on screen; dropping the alpha would print
  // every transparent pixel black.
  VipsImageRef flat, rgb, bytes;
  VipsImage* current = in->get();
  if (vips_image_hasalpha(current)) {
    const double max_alpha = vips_image_get_format(current) == VIPS_FORMAT_USHORT ? 65535 : 255;
    VipsArrayDouble* white = vips_array_double_newv(1, max_alpha);
    VipsImage* flattened = nullptr;
    const int failed = vips_flatten(current, &flattened, "background", white, "max_alpha", max_alpha, nullptr);
    vips_area_unref(VIPS_AREA(white));
    if (failed) return err("Could not read the exported image: " + vips_message());
    flat.reset(flattened);
    current = flat.get();
  }
  VipsImage* converted = nullptr;
  if (vips_colourspace(current, &converted, VIPS_INTERPRETATION_sRGB, nullptr))
    return err("Could not read the exported image: " + vips_message());
  rgb.reset(converted);
  VipsImage* narrowed = nullptr;
  if (vips_cast_uchar(rgb.get(), &narrowed, nullptr)) return err("Could not read the exported image: " + vips_message());
  bytes.reset(narrowed);
  size_t size = 0;
  void* memory = vips_image_write_to_memory(bytes.get(), &size);
  if (!memory) return err("Could not read the exported image: " + vips_message());
  out.bytes.assign(static_cast<const char*>(memory), size);
  g_free(memory);
  if (vips_image_get_bands(bytes.get()) != 3) return err("Could not read the exported image: not an RGB picture");
  return out;
}

constexpr float kPointsPerMm = 2.834646f;

std::string number(float value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed);
  out.precision(4);
  out << value;
  return out.str();
}

docx::RunProps calibri(int size = 0) {
  docx::RunProps props;
  props.font = "Calibri";
  props.size_half_points = size;
  return props;
}

}  // namespace

Result<TimelinePageSpec> read_page_spec(const Json& value) {
  if (!value.is_object()) return err(registry::expected_but_found("a timeline page setup (an object)", value));
  Fields f(value);
  TimelinePageSpec out;
  if (auto r = f.read("paper", out.paper, true, &read_paper); !r) return err(r.error());
  if (auto r = f.read("landscape", out.landscape, true); !r) return err(r.error());
  if (auto r = f.read("margin_mm", out.margin_mm, true); !r) return err(r.error());
  return out;
}

Result<TimelineOutline> read_outline(const Json& value) {
  if (!value.is_object()) return err(registry::expected_but_found("a timeline outline (an object)", value));
  Fields f(value);
  TimelineOutline out;
  if (auto r = f.read("title", out.title, true); !r) return err(r.error());
  if (auto r = f.read("subtitle", out.subtitle, true); !r) return err(r.error());
  if (auto r = f.read("plotlines", out.plotlines, true, &read_list<OutlinePlotline, read_plotline>); !r)
    return err(r.error());
  return out;
}

TimelinePageLayout layout_timeline_page(int width, int height, const TimelinePageSpec& spec) {
  const float margin = spec.margin_mm;
  const float iw = static_cast<float>(width) / 96.0f * 25.4f;
  const float ih = static_cast<float>(height) / 96.0f * 25.4f;
  TimelinePageLayout page;
  switch (spec.paper) {
    case TimelinePaper::fit:
      page.page_w = iw + 2 * margin;
      page.page_h = ih + 2 * margin;
      break;
    case TimelinePaper::a4:
      page.page_w = 210.0f;
      page.page_h = 297.0f;
      break;
    case TimelinePaper::letter:
      page.page_w = 215.9f;
      page.page_h = 279.4f;
      break;
  }
  if (spec.paper != TimelinePaper::fit && spec.landscape) std::swap(page.page_w, page.page_h);
  const float aw = std::max(page.page_w - 2 * margin, 1.0f);
  const float ah = std::max(page.page_h - 2 * margin, 1.0f);
  const float sx = aw / iw, sy = ah / ih;
  float s = std::isnan(sx) ? sy : std::isnan(sy) ? sx : std::min(sx, sy);
  s = std::min(s, 1.0f);
  page.w = iw * s;
  page.h = ih * s;
  page.x = (page.page_w - page.w) * 0.5f;
  page.y = (page.page_h - page.h) * 0.5f;
  return page;
}

Result<std::string> png_to_pdf(std::string_view png, const TimelinePageSpec& spec) {
  auto pixels = decode_png(png);
  if (!pixels) return err(pixels.error());
  if (pixels->width <= 0 || pixels->height <= 0) return err("The exported image was empty.");
  const TimelinePageLayout page = layout_timeline_page(pixels->width, pixels->height, spec);
  try {
    QPDF pdf;
    pdf.emptyPDF();
    // The pixels go in unfiltered; the writer compresses them with Flate.
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, std::move(pixels->bytes));
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(pixels->width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(pixels->height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));

    const std::string content = "q " + number(page.w * kPointsPerMm) + " 0 0 " + number(page.h * kPointsPerMm) + " " +
                                number(page.x * kPointsPerMm) + " " + number(page.y * kPointsPerMm) +
                                " cm /Timeline Do Q\n";
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Timeline", image);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    QPDFObjectHandle box = QPDFObjectHandle::newArray();
    for (float v : {0.0f, 0.0f, page.page_w * kPointsPerMm, page.page_h * kPointsPerMm}) box.appendItem(QPDFObjectHandle::newReal(number(v)));
    QPDFObjectHandle pageObject = QPDFObjectHandle::newDictionary();
    pageObject.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    pageObject.replaceKey("/MediaBox", box);
    pageObject.replaceKey("/Resources", resources);
    pageObject.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    QPDFPageDocumentHelper(pdf).addPage(pdf.makeIndirectObject(pageObject), false);

    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString("Timeline"));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.forcePDFVersion("1.3");
    writer.setCompressStreams(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& e) {
    return err(std::string("Could not build the PDF: ") + e.what());
  }
}

Result<std::string> build_outline_docx(const TimelineOutline& outline) {
  docx::Document doc;
  for (auto [id, name, size] : {std::tuple{"Heading1", "Heading 1", 32}, std::tuple{"Heading2", "Heading 2", 26}}) {
    docx::StyleDef style;
    style.id = id;
    style.name = name;
    style.based_on = "Normal";
    style.run = calibri(size);
    doc.add_style(style);
  }
  docx::Container body = doc.body();
  docx::ParagraphProps title;
  title.style = "Heading1";
  title.align = docx::Align::center;
  body.paragraph(title).text(outline.title, calibri());
  if (!outline.subtitle.empty()) {
    docx::ParagraphProps centre;
    centre.align = docx::Align::center;
    body.paragraph(centre).text(outline.subtitle, calibri(22));
  }
  docx::RunProps italic = calibri(22);
  italic.italic = true;
  docx::RunProps bold = calibri(22);
  bold.bold = true;
  for (const OutlinePlotline& plotline : outline.plotlines) {
    docx::ParagraphProps heading;
    heading.style = "Heading2";
    body.paragraph(heading).text(plotline.name, calibri());
    if (plotline.events.empty()) body.paragraph().text("(no events)", italic);
    for (const OutlineEvent& event : plotline.events) {
      body.paragraph().text(event.date.empty() ? event.title : event.title + "  ·  " + event.date, bold);
      for (auto [label, value] : {std::pair{"Since previous", &event.gap}, std::pair{"Chapter/scene", &event.document},
                                  std::pair{"Characters", &event.characters}}) {
        if (!value->empty()) body.paragraph().text(std::string(label) + ": " + *value, italic);
      }
      if (!event.notes.empty()) body.paragraph().text(event.notes, calibri(22));
      body.paragraph();
    }
  }
  return doc.pack();
}

tavlen::Status export_timeline_png(const std::filesystem::path& output_path, std::string_view png) {
  if (tavlen::Status picture = check_png(png); !picture) return picture;
  if (auto saved = save_export_file(output_path, png); !saved) return err("Could not save the image: " + saved.error());
  return {};
}

tavlen::Status export_timeline_pdf(const std::filesystem::path& output_path, std::string_view png,
                                   const TimelinePageSpec& spec) {
  auto pdf = png_to_pdf(png, spec);
  if (!pdf) return err(pdf.error());
  if (auto saved = save_export_file(output_path, *pdf); !saved) return err("Could not save the PDF: " + saved.error());
  return {};
}

tavlen::Status export_timeline_outline_docx(const std::filesystem::path& output_path, const TimelineOutline& outline) {
  auto bytes = build_outline_docx(outline);
  if (!bytes) return err(bytes.error());
  if (auto saved = save_export_file(output_path, *bytes); !saved)
    return err("Could not save the document: " + saved.error());
  return {};
}

}  // namespace tavlen::exports
