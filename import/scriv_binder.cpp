// The Scrivener binder file: items, labels and statuses read from its elements in document
// order, and Scrivener's colours as the project's hexadecimal colour text.
#include "import/scriv_binder.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <limits>

#include "common/text.h"
#include "document/unicode_chars.h"
#include "import/internal/xml_text.h"
#include "import/internal/xml_walk.h"

namespace tavlen::import {

namespace {

constexpr const char* kTooDeep = "This .scriv project's binder is nested too deeply to import.";
// The count is written out, so it must follow kMaxScrivItems.
constexpr const char* kTooMany = "This .scriv project has too many items to import (more than 100,000).";

// Strips only the four characters XML counts as white space, so a no-break space stays. The result
// is a view into `text` and must not outlive it.
std::string_view trim_xml_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A decimal number as a whole text: an optional sign, digits with a point, an exponent.
std::optional<double> parse_number(std::string_view text) {
  // std::from_chars takes a minus sign but no plus, so one plus is removed by hand and a second
  // one is refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: "12 words" is no number. from_chars also accepts "nan"
  // and "inf", which round_saturating copes with.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Rounded half away from zero into 64 bits, saturating; not-a-number is 0.
std::int64_t round_saturating(double value) {
  if (std::isnan(value)) return 0;
  double rounded = std::round(value);
  // The bound is 2^63, the first double above the 64-bit range. It has to be tested before the
  // cast, because converting a double outside the range is undefined behaviour.
  if (rounded >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

// The attribute's value trimmed; the last one of the name wins.
std::optional<std::string> trimmed_attr(pugi::xml_node node, std::string_view name) {
  std::optional<std::string> found;
  for (auto a = node.first_attribute(); a; a = a.next_attribute())
    if (std::string_view(a.name()) == name) found = std::string(trim_xml_space(a.value()));
  return found;
}

// The reader's state while it walks the elements.
class BinderReader {
 public:
  // Moves the collected binder out, so a reader serves for one document only.
  Result<ScrivBinder> read(const pugi::xml_document& doc) {
    xml::walk_with_text(
        doc, [this](pugi::xml_node node) { return start(node); }, [this](pugi::xml_node node) { text(node); },
        [this](pugi::xml_node node) { end(node); });
    if (failure_) return tavlen::err(failure_);
    return std::move(out_);
  }

 private:
  // Each value names an element whose text is being gathered; kCaptures comes last and gives the
  // size of the flag array.
  enum Capture { kTitle, kSynopsis, kNotes, kLabelId, kStatusId, kTarget, kLabel, kStatus, kCaptures };

  // The captures share one buffer, so starting one discards what another had gathered.
  void begin(Capture capture) {
    capturing_[capture] = true;
    buffer_.clear();
  }

  bool start(pugi::xml_node node) {
    // After a failure no further element is entered, and the first message is the one returned.
    if (failure_) return false;
    // An element without content reads as self-closing, and those are passed over.
    if (!node.first_child()) return false;
    std::string_view name = node.name();
    if (name == "BinderItem") {
      // Checked before the push, so at most kMaxScrivDepth items are open at a time.
      if (stack_.size() >= kMaxScrivDepth) {
        failure_ = kTooDeep;
        return false;
      }
      if (++items_ > kMaxScrivItems) {
        failure_ = kTooMany;
        return false;
      }
      ScrivItem item;
      for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
        std::string_view attribute = a.name();
        // Either attribute gives the id; if an item has both, the one written later counts.
        if (attribute == "UUID" || attribute == "ID") item.uuid = trim_xml_space(a.value());
        if (attribute == "Type") item.item_type = trim_xml_space(a.value());
      }
      stack_.push_back(std::move(item));
      depth_mark_ = stack_.size();
    } else if (name == "Title") {
      // A title counts only while the item opened last is still open. With a parent and one child,
      // the mark is 2; once the child closes the stack is back to 1, so a "Title" that follows is
      // not taken for the parent's.
      if (stack_.size() == depth_mark_ && !capturing_[kTitle]) begin(kTitle);
    } else if (name == "Synopsis" || name == "Notes" || name == "LabelID" || name == "StatusID") {
      Capture capture = name == "Synopsis" ? kSynopsis : name == "Notes" ? kNotes : name == "LabelID" ? kLabelId : kStatusId;
      // Outside an item these elements have no owner, so they are not captured.
      if (!stack_.empty() && !capturing_[capture]) begin(capture);
    } else if (name == "TextSettings") {
      if (!stack_.empty()) in_text_settings_ = true;
    } else if (name == "Target") {
      if (in_text_settings_) {
        // A target without a "Type" counts as words; with any other type the number is still
        // gathered, but dropped when the element ends.
        target_in_words_ = true;
        for (auto a = node.first_attribute(); a; a = a.next_attribute())
          if (std::string_view(a.name()) == "Type" && std::string_view(a.value()) != "Words") target_in_words_ = false;
        begin(kTarget);
      }
    } else if (name == "Labels") {
      in_labels_ = true;
    } else if (name == "Label") {
      // Only entries inside the "Labels" list define a label; the same holds for "Status" and
      // "Statuses" below.
      if (in_labels_) {
        label_id_ = trimmed_attr(node, "ID").value_or("");
        label_color_ = trimmed_attr(node, "Color").value_or("");
        begin(kLabel);
      }
    } else if (name == "Statuses") {
      in_statuses_ = true;
    } else if (name == "Status") {
      if (in_statuses_) {
        // Statuses borrow label_id_, which end() reads for both kinds.
        label_id_ = trimmed_attr(node, "ID").value_or("");
        begin(kStatus);
      }
    }
    return true;
  }

  void text(pugi::xml_node node) {
    if (failure_) return;
    bool any = false;
    for (bool capturing : capturing_) any |= capturing;
    if (!any) return;
    if (node.type() == pugi::node_cdata) {
      // CDATA is literal, so it is added without decoding entities, and only for titles, synopses
      // and notes. Ids, targets and the names of labels and statuses ignore it.
      if (capturing_[kTitle] || capturing_[kSynopsis] || capturing_[kNotes]) buffer_ += tavlen::utf8_lossy(node.value());
      return;
    }
    if (auto decoded = xml_unescape(node.value())) buffer_ += *decoded;
  }

  ScrivItem* innermost() { return stack_.empty() ? nullptr : &stack_.back(); }

  // Ends a capture when it runs; answers whether it did.
  bool finish(Capture capture) {
    // False when start() did not accept the element, so end() then leaves the item and the buffer
    // alone.
    if (!capturing_[capture]) return false;
    capturing_[capture] = false;
    return true;
  }

  void end(pugi::xml_node node) {
    if (failure_) return;
    std::string_view name = node.name();
    if (name == "Title" || name == "Synopsis" || name == "Notes") {
      Capture capture = name == "Title" ? kTitle : name == "Synopsis" ? kSynopsis : kNotes;
      if (!finish(capture)) return;
      if (ScrivItem* item = innermost())
        (capture == kTitle ? item->title : capture == kSynopsis ? item->synopsis : item->notes) = buffer_;
    } else if (name == "LabelID" || name == "StatusID") {
      Capture capture = name == "LabelID" ? kLabelId : kStatusId;
      if (!finish(capture)) return;
      std::string value(trim_xml_space(buffer_));
      // An empty id or "-1" leaves the field unset; the label and status lists skip "-1" as well,
      // so no item points at an entry left out for that id.
      if (ScrivItem* item = innermost(); item && !value.empty() && value != "-1")
        (capture == kLabelId ? item->label_id : item->status_id) = std::move(value);
    } else if (name == "Target") {
      if (!finish(kTarget)) return;
      auto number = parse_number(trim_xml_space(buffer_));
      if (!number) return;
      std::int64_t words = round_saturating(*number);
      // "1500.5" becomes 1501. Zero, a negative number or a target not counted in words leaves the
      // item without one.
      if (ScrivItem* item = innermost(); item && target_in_words_ && words > 0) item->target_words = words;
    } else if (name == "Label" || name == "Status") {
      bool label = name == "Label";
      if (!finish(label ? kLabel : kStatus)) return;
      std::string title(trim_xml_space(buffer_));
      // Drops the placeholder entries: those without an id or name, with id "-1", or called "No
      // Label" or "No Status" in any casing.
      if (label_id_.empty() || label_id_ == "-1" || title.empty() ||
          tavlen::ascii_lower(title) == (label ? "no label" : "no status"))
        return;
      // A label without a colour passes an empty text and so gets the grey that scriv_color_to_hex
      // falls back to.
      if (label) out_.labels.push_back({label_id_, std::move(title), scriv_color_to_hex(label_color_)});
      else out_.statuses.push_back({label_id_, std::move(title)});
    } else if (name == "BinderItem") {
      if (stack_.empty()) return;
      // The item must be moved out before the pop destroys its place on the stack. It joins its
      // parent only now, when its own children are complete, and siblings keep their document
      // order.
      ScrivItem item = std::move(stack_.back());
      stack_.pop_back();
      (stack_.empty() ? out_.items : stack_.back().children).push_back(std::move(item));
    } else if (name == "Labels") {
      in_labels_ = false;
    } else if (name == "Statuses") {
      in_statuses_ = false;
    } else if (name == "TextSettings") {
      in_text_settings_ = false;
    }
  }

  ScrivBinder out_;
  std::vector<ScrivItem> stack_;
  // Stack size when the last item was opened; closing an item does not lower it.
  std::size_t depth_mark_ = 0;
  std::size_t items_ = 0;
  bool capturing_[kCaptures] = {};
  std::string buffer_;
  bool in_labels_ = false, in_statuses_ = false, in_text_settings_ = false;
  bool target_in_words_ = true;
  std::string label_id_, label_color_;
  // Null while all is well, otherwise one of the constant messages above.
  const char* failure_ = nullptr;
};

}  // namespace

Result<ScrivBinder> parse_scrivx(std::string_view text) {
  pugi::xml_document doc;
  // Entities are decoded per text (a text that cannot be decoded is dropped), so none is
  // expanded by the parser; pugixml builds the tree without recursion.
  pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(),
                                                  pugi::parse_cdata | pugi::parse_eol | pugi::parse_trim_pcdata,
                                                  pugi::encoding_utf8);
  // Unlike the style and comment files, the binder must parse without an error, since a partial
  // tree would silently lose items.
  if (!parsed) return tavlen::err(std::string("XML parse error: ") + parsed.description());
  BinderReader reader;
  return reader.read(doc);
}

// Takes the first three numbers as red, green and blue: "1 0.5 0" gives 255, 127.5 rounded to 128,
// and 0, so "#FF8000". With fewer than three numbers the result is a neutral grey.
std::string scriv_color_to_hex(std::string_view color) {
  std::vector<double> numbers;
  std::string text = tavlen::utf8_lossy(color);
  std::size_t piece = 0;
  auto take = [&](std::size_t end) {
    // Runs of white space give empty pieces, which are skipped, as are pieces that are no number
    // and anything after the third.
    if (end > piece && numbers.size() < 3)
      if (auto number = parse_number(std::string_view(text).substr(piece, end - piece))) numbers.push_back(*number);
  };
  for (std::size_t i = 0; i < text.size();) {
    std::size_t at = i;
    if (tavlen::is_white_space(document::next_char(text, i))) {
      take(at);
      piece = i;
    }
  }
  // The last number has no white space after it to end it, so it is taken here.
  take(text.size());
  if (numbers.size() < 3) return "#888888";
  // Colours written in 0 to 255 units (some projects carry them so) would all saturate.
  bool bytes = numbers[0] > 1 || numbers[1] > 1 || numbers[2] > 1;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "#";
  for (double component : numbers) {
    std::int64_t value = round_saturating(bytes ? component : component * 255);
    // The clamp also keeps both digit lookups below inside the 16 characters of kHex.
    value = std::max<std::int64_t>(0, std::min<std::int64_t>(255, value));
    out += kHex[value >> 4];
    out += kHex[value & 15];
  }
  return out;
}

}  // namespace tavlen::import
