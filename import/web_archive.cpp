// Web archives: the binary and XML property lists through libplist after a check of their
// nesting and size of our own, the old text form through a small reader of our own, and the
// archive's structure checked whole.
#include "import/web_archive.h"

#include <plist/plist.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tavlen::import {

namespace {

// Reads a web archive's property list and gives back the data and URL of its main resource, or
// nothing if the archive breaks a bound or lacks a required part. The list's form is told from its
// first bytes; binary and XML lists are measured before libplist parses them, while the text form
// is built directly into libplist nodes under the same nesting limit. The finished tree is then
// checked through all its subframes before anything is taken from it. One Plist owns the whole
// tree, and the plain plist_t pointers passed around are borrowed from it.
struct PlistDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

// Reads a big-endian number: bytes 01 02 give 258. The caller must have checked that the range
// lies inside the bytes, and a width above 8 would push the high bytes out. The cast keeps a byte
// of 0x80 or more from being extended with its sign.
std::uint64_t read_be(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// --- Binary property lists: the object table walked once, without recursion.

class BinaryCheck {
 public:
  explicit BinaryCheck(std::string_view bytes) : bytes_(bytes) {}

  // Whether a reading of the list stays within the nesting and object bounds.
  bool bounded() {
    // An 8-byte header and a 32-byte trailer are the least a list can have; below that the
    // trailer's position would wrap around.
    if (bytes_.size() < 8 + 32) return false;
    const std::size_t trailer = bytes_.size() - 32;
    offset_size_ = static_cast<unsigned char>(bytes_[trailer + 6]);
    ref_size_ = static_cast<unsigned char>(bytes_[trailer + 7]);
    const std::uint64_t count = read_be(bytes_, trailer + 8, 8);
    const std::uint64_t top = read_be(bytes_, trailer + 16, 8);
    table_ = read_be(bytes_, trailer + 24, 8);
    // Sizes from 1 to 8 fit a 64-bit number, and ruling out zero protects the divisions by them
    // further on.
    if (offset_size_ < 1 || offset_size_ > 8 || ref_size_ < 1 || ref_size_ > 8) return false;
    // Every object number below count now has its table entry between the header and the trailer.
    // Dividing the room by the entry size, rather than multiplying count, cannot overflow. Holding
    // count to the file's size also bounds the vectors that walk allocates.
    if (count == 0 || count > bytes_.size() || top >= count || table_ < 8 || table_ > trailer ||
        (trailer - table_) / offset_size_ < count)
      return false;
    count_ = count;
    return walk(top);
  }

 private:
  // Where an object's references start and how many it has (keys and values of a dictionary
  // both); none for an object that is no container, false for a damaged one.
  bool children(std::uint64_t object, std::size_t& first, std::uint64_t& refs) {
    // When refs stays zero, first is left as it was and must not be used.
    refs = 0;
    const std::uint64_t offset = read_be(bytes_, table_ + object * offset_size_, offset_size_);
    // Objects lie between the 8-byte header and the offset table.
    if (offset < 8 || offset >= table_) return false;
    const unsigned char marker = static_cast<unsigned char>(bytes_[offset]);
    const unsigned type = marker >> 4;
    // The high half of the marker is the type, and these three are containers. Others refer to no
    // further objects, so their contents are left to libplist.
    if (type != 0xA && type != 0xC && type != 0xD) return true;
    std::uint64_t n = marker & 0x0F;
    std::size_t at = offset + 1;
    // A low half of 15 means the count did not fit there and follows as an integer object. Its own
    // low half is a power of two: a marker of 0x11 announces a count of 2 bytes.
    if (n == 0x0F) {
      if (at >= table_) return false;
      const unsigned char int_marker = static_cast<unsigned char>(bytes_[at]);
      if (int_marker >> 4 != 0x1 || (int_marker & 0x0F) > 3) return false;
      const std::size_t width = std::size_t{1} << (int_marker & 0x0F);
      if (at + 1 + width > table_) return false;
      n = read_be(bytes_, at + 1, width);
      at += 1 + width;
    }
    // A dictionary lists a key and a value reference for each entry, so a marker of 0xD3 gives 6
    // references.
    refs = type == 0xD ? n * 2 : n;
    // Checked by division so that a huge count cannot overflow; afterwards all the references are
    // known to lie before the table.
    if (refs > (table_ - at) / ref_size_) return false;
    first = at;
    return true;
  }

  // Goes depth first with its own stack, visiting each object once but adding its depth and size
  // again for every reference to it. An array of 10 plain values has size 11, and another array
  // that refers to it 10 times has size 111, though few objects are stored. This measures the tree
  // a reader would expand, in time that follows the number of references.
  bool walk(std::uint64_t top) {
    // An open object is still on the stack, so its depth and size are not final; a done one can be
    // added to a parent directly.
    enum : std::uint8_t { unseen, open, done };
    std::vector<std::uint8_t> state(count_, unseen);
    std::vector<std::uint8_t> depth(count_, 1);
    std::vector<std::uint64_t> size(count_, 1);
    // A container being read: where its references start, how many there are, and which comes
    // next.
    struct Frame {
      std::uint64_t object;
      std::size_t first;
      std::uint64_t refs;
      std::uint64_t next = 0;
    };
    std::vector<Frame> stack;
    // Objects without references are pushed as well and popped in the next round, so the stack's
    // height counts the leaf too.
    auto enter = [&](std::uint64_t object) {
      Frame frame{object, 0, 0};
      if (!children(object, frame.first, frame.refs)) return false;
      state[object] = open;
      stack.push_back(frame);
      return stack.size() <= kMaxWebArchiveNesting;
    };
    auto add = [&](std::uint64_t parent, std::uint64_t child) {
      // A plain value has depth 1 and its container 2. The sum is held at 255 so that it cannot
      // wrap around in a byte.
      depth[parent] = static_cast<std::uint8_t>(std::max<unsigned>(depth[parent], std::min<unsigned>(depth[child] + 1u, 255u)));
      // Held at one past the limit, which is enough to show the excess and keeps repeated sharing
      // from overflowing the sum.
      size[parent] = std::min<std::uint64_t>(size[parent] + size[child], kMaxWebArchiveObjects + 1);
      return size[parent] <= kMaxWebArchiveObjects;
    };
    if (!enter(top)) return false;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      // All children are finished, so this object's totals are final and can go into its parent,
      // now on top of the stack.
      if (frame.next == frame.refs) {
        const std::uint64_t object = frame.object;
        state[object] = done;
        stack.pop_back();
        if (!stack.empty() && !add(stack.back().object, object)) return false;
        continue;
      }
      const std::uint64_t child = read_be(bytes_, frame.first + frame.next * ref_size_, ref_size_);
      // Advanced before enter is called, since its push may move the stack's storage and leave the
      // frame reference dangling.
      ++frame.next;
      if (child >= count_ || state[child] == open) return false;  // a loop
      if (state[child] == unseen) {
        if (!enter(child)) return false;
        continue;
      }
      // A shared object met again is not walked a second time; its stored totals are enough.
      if (!add(frame.object, child)) return false;
    }
    // The stack's height only shows the path by which an object was first reached. One finished
    // near the top and referred to again from deeper down shows its full nesting only in these
    // totals.
    return depth[top] <= kMaxWebArchiveNesting;
  }

  // The sizes, count and table position come from the trailer, and bounded checks them before walk
  // or children uses them.
  std::string_view bytes_;
  std::size_t offset_size_ = 0, ref_size_ = 0;
  std::uint64_t count_ = 0, table_ = 0;
};

// --- XML property lists: the nesting of dict and array elements.

bool xml_bounded(std::string_view text) {
  // Counts the dict and array elements open at this point by scanning the text for "<", without
  // building a tree.
  std::size_t depth = 0;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    std::string_view rest = text.substr(at + 1);
    bool closing = rest.starts_with('/');
    if (closing) rest.remove_prefix(1);
    std::size_t name = rest.starts_with("dict") ? 4 : rest.starts_with("array") ? 5 : 0;
    // The character after the name is needed to tell it from a longer one, so "<dictionary>" is
    // not counted.
    if (name == 0 || rest.size() <= name) continue;
    char after = rest[name];
    if (after != '>' && after != '/' && after != ' ' && after != '\t' && after != '\n' && after != '\r') continue;
    std::size_t gt = text.find('>', at);
    // An element such as <array/> holds nothing and has no closing tag, so counting it would leave
    // the depth one too high.
    bool empty = gt != std::string_view::npos && gt > 0 && text[gt - 1] == '/';
    if (closing) {
      // A closing tag with no opening one leaves the depth at zero, where subtracting would wrap
      // around.
      if (depth > 0) --depth;
    } else if (!empty && ++depth > kMaxWebArchiveNesting) {
      return false;
    }
  }
  return true;
}

// --- The old text form: dictionaries, arrays, strings and data, read into libplist's nodes.

class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  Plist read() {
    Plist value = parse(0);
    skip_space();
    // The single value must take up the whole text; anything but space and comments after it
    // refuses the list.
    if (!value || at_ != text_.size()) return nullptr;
    return value;
  }

 private:
  void skip_space() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        ++at_;
      } else if (text_.substr(at_).starts_with("//")) {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else if (text_.substr(at_).starts_with("/*")) {
        std::size_t end = text_.find("*/", at_ + 2);
        // A comment that is never closed swallows the rest of the text.
        at_ = end == std::string_view::npos ? text_.size() : end + 2;
      } else {
        break;
      }
    }
  }
  // Space and comments are passed over even when the character does not match, but the character
  // itself stays, so callers can try one mark after another.
  bool take(char c) {
    skip_space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  static bool bare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
  }
  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Reads a quoted string or a bare word; nothing when there is neither or the closing quote is
  // absent. An empty quoted string is a value, an empty bare word is not.
  std::optional<std::string> string() {
    skip_space();
    if (at_ >= text_.size()) return std::nullopt;
    char quote = text_[at_];
    if (quote != '"' && quote != '\'') {
      std::size_t start = at_;
      while (at_ < text_.size() && bare(text_[at_])) ++at_;
      if (at_ == start) return std::nullopt;
      return std::string(text_.substr(start, at_ - start));
    }
    std::string out;
    for (++at_; at_ < text_.size(); ++at_) {
      char c = text_[at_];
      if (c == quote) {
        ++at_;
        return out;
      }
      if (c == '\\' && at_ + 1 < text_.size()) {
        char e = text_[++at_];
        // An escaped character other than these three stands for itself, which is how a quote or a
        // backslash gets into a string.
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
      } else {
        out += c;
      }
    }
    return std::nullopt;
  }

  // One value; the depth counts the containers around it.
  Plist parse(std::size_t depth) {
    // This bounds the recursion, and with it the use of the call stack, before any container is
    // opened.
    if (depth >= kMaxWebArchiveNesting) return nullptr;
    skip_space();
    if (at_ >= text_.size()) return nullptr;
    char c = text_[at_];
    if (c == '{') {
      ++at_;
      Plist dict(plist_new_dict());
      // Each entry needs its "=" and its closing ";", the last one too. On an early return the
      // dictionary and what it holds are freed by their owner.
      while (!take('}')) {
        auto key = string();
        if (!key || !take('=')) return nullptr;
        Plist value = parse(depth + 1);
        if (!value || !take(';')) return nullptr;
        // libplist's dictionary takes the value over, so it is released here to avoid freeing it
        // twice.
        plist_dict_set_item(dict.get(), key->c_str(), value.release());
      }
      return dict;
    }
    if (c == '(') {
      ++at_;
      Plist array(plist_new_array());
      if (take(')')) return array;
      while (true) {
        Plist value = parse(depth + 1);
        if (!value) return nullptr;
        plist_array_append_item(array.get(), value.release());
        if (take(')')) return array;
        if (!take(',')) return nullptr;
        // A comma before the closing bracket is allowed, so (a, b,) has two items.
        if (take(')')) return array;
      }
    }
    if (c == '<') {
      std::string data;
      // Holds the first digit of a pair until the second arrives, -1 when none is waiting. Space
      // may stand anywhere, even within a pair: <48 6 9> gives the bytes 0x48 and 0x69.
      int high = -1;
      for (++at_; at_ < text_.size() && text_[at_] != '>'; ++at_) {
        char d = text_[at_];
        if (d == ' ' || d == '\t' || d == '\n' || d == '\r') continue;
        int value = hex(d);
        if (value < 0) return nullptr;
        if (high < 0) {
          high = value;
        } else {
          data += static_cast<char>(high * 16 + value);
          high = -1;
        }
      }
      // Data that is not closed, or that ends on half a byte, is refused.
      if (at_ >= text_.size() || high >= 0) return nullptr;
      ++at_;
      return Plist(plist_new_data(data.data(), data.size()));
    }
    auto text = string();
    if (!text) return nullptr;
    return Plist(plist_new_string(text->c_str()));
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Picks the reader by the first bytes. The bounds are checked before libplist sees a binary or XML
// list, and a parse that fails leaves root null, which gives an empty Plist.
Plist parse(std::string_view bytes) {
  plist_t root = nullptr;
  if (bytes.starts_with("bplist00")) {
    if (!BinaryCheck(bytes).bounded()) return nullptr;
    plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    return Plist(root);
  }
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t first = text.find_first_not_of(" \t\r\n");
  // A "<" at the start means XML here, although it also opens data in the text form; a text
  // archive starts with "{", as its root must be a dictionary.
  if (first != std::string_view::npos && text[first] == '<') {
    if (!xml_bounded(text)) return nullptr;
    plist_from_xml(text.data(), static_cast<std::uint32_t>(text.size()), &root);
    return Plist(root);
  }
  return TextReader(text).read();
}

// A null node is of no type, so an absent key fails a required check without a test of its own.
bool is(plist_t node, plist_type type) { return node && plist_get_node_type(node) == type; }

bool resource_valid(plist_t resource) {
  if (!is(resource, PLIST_DICT)) return false;
  if (!is(plist_dict_get_item(resource, "WebResourceData"), PLIST_DATA)) return false;
  if (!is(plist_dict_get_item(resource, "WebResourceURL"), PLIST_STRING)) return false;
  if (!is(plist_dict_get_item(resource, "WebResourceMIMEType"), PLIST_STRING)) return false;
  for (const char* key : {"WebResourceFrameName", "WebResourceTextEncodingName"}) {
    plist_t value = plist_dict_get_item(resource, key);
    // These two keys may be absent, but one that is present must be a string.
    if (value && !is(value, PLIST_STRING)) return false;
  }
  return true;
}

// Whether an archive and its subframes hold every resource the structure requires.
bool archive_valid(plist_t root) {
  // Subframe archives wait in a list instead of being checked by recursion. One damaged resource
  // in any of them refuses the whole archive.
  std::vector<plist_t> archives{root};
  while (!archives.empty()) {
    plist_t archive = archives.back();
    archives.pop_back();
    if (!is(archive, PLIST_DICT) || !resource_valid(plist_dict_get_item(archive, "WebMainResource"))) return false;
    if (plist_t subresources = plist_dict_get_item(archive, "WebSubresources")) {
      if (!is(subresources, PLIST_ARRAY)) return false;
      for (std::uint32_t i = 0; i < plist_array_get_size(subresources); ++i)
        if (!resource_valid(plist_array_get_item(subresources, i))) return false;
    }
    if (plist_t frames = plist_dict_get_item(archive, "WebSubframeArchives")) {
      if (!is(frames, PLIST_ARRAY)) return false;
      // The items are queued unchecked; one that is no dictionary is refused when its turn comes.
      for (std::uint32_t i = 0; i < plist_array_get_size(frames); ++i) archives.push_back(plist_array_get_item(frames, i));
    }
  }
  return true;
}

}  // namespace

std::optional<WebArchivePage> read_web_archive(std::string_view bytes) {
  // Size is tested first, before any work is spent on the bytes.
  if (bytes.size() > kMaxWebArchiveSize) return std::nullopt;
  Plist root = parse(bytes);
  if (!root || !archive_valid(root.get())) return std::nullopt;
  // Present and of the right types, since archive_valid has passed. The node belongs to root, so
  // its contents are copied into the page before root is freed on return.
  plist_t main = plist_dict_get_item(root.get(), "WebMainResource");
  WebArchivePage page;
  // The pointers, not libplist's copies: its string copy asserts that a string holds no NUL
  // character, which any file can break.
  std::uint64_t length = 0;
  const char* data = plist_get_data_ptr(plist_dict_get_item(main, "WebResourceData"), &length);
  // Copied by length, so zero bytes in the data are kept. A null pointer leaves the field empty.
  if (data) page.data.assign(data, length);
  length = 0;
  const char* url = plist_get_string_ptr(plist_dict_get_item(main, "WebResourceURL"), &length);
  if (url) page.url.assign(url, length);
  return page;
}

}  // namespace tavlen::import
