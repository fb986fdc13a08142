// The timeline's exports: the picture the timeline view drew, as a PNG file or laid out on one PDF
// page, and a Word outline of the plotlines and their events.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace tavlen::exports {

enum class TimelinePaper { fit, a4, letter };

// The page the picture is laid out on.
struct TimelinePageSpec {
  TimelinePaper paper = TimelinePaper::fit;
  bool landscape = false;  // for an A4 or Letter page; "fit" ignores it
  float margin_mm = 0;     // on each of the four sides ("margin_mm")
};

// One event of the outline; an empty text leaves its line out.
struct OutlineEvent {
  std::string title;
  std::string date;        // the story-date label or formatted date
  std::string gap;         // the time since the previous event
  std::string document;    // the linked chapter or scene
  std::string characters;  // the linked characters, joined
  std::string notes;
};

struct OutlinePlotline {
  std::string name;
  std::vector<OutlineEvent> events;
};

// The outline the timeline view collects, plotlines in lane order.
struct TimelineOutline {
  std::string title;
  std::string subtitle;  // the view's active filters
  std::vector<OutlinePlotline> plotlines;
};

// Strict readers of the arguments "spec" and "outline": every key required, unknown keys ignored.
tavlen::Result<TimelinePageSpec> read_page_spec(const tavlen::Json& value);
tavlen::Result<TimelineOutline> read_outline(const tavlen::Json& value);

// Where the picture goes on the page, in millimetres (lower-left corner from the page's left and
// bottom edges).
struct TimelinePageLayout {
  float page_w = 0, page_h = 0;
  float x = 0, y = 0, w = 0, h = 0;
};

// The page and the picture's place for a picture of `width` x `height` pixels at 96 to the inch:
// shrunk to fit inside the margins, never enlarged, centred.
TimelinePageLayout layout_timeline_page(int width, int height, const TimelinePageSpec& spec);

// A one-page PDF of the PNG picture, composited onto white. Errors: "Could not read the exported
// image: {}", "The exported image was empty.", "Could not build the PDF: {}".
tavlen::Result<std::string> png_to_pdf(std::string_view png, const TimelinePageSpec& spec);

// The outline as a Word document, or "Could not build the Word document: {}".
tavlen::Result<std::string> build_outline_docx(const TimelineOutline& outline);

// The three commands' bodies. The PNG is written as it came, once it reads whole as a PNG picture
// (refused as `png_to_pdf` refuses it otherwise). Errors: the builders', "Could not save the
// image: {}", "Could not save the PDF: {}", "Could not save the document: {}".
tavlen::Status export_timeline_png(const std::filesystem::path& output_path, std::string_view png);
tavlen::Status export_timeline_pdf(const std::filesystem::path& output_path, std::string_view png,
                                   const TimelinePageSpec& spec);
tavlen::Status export_timeline_outline_docx(const std::filesystem::path& output_path, const TimelineOutline& outline);

}  // namespace tavlen::exports
