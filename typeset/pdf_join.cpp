// The join of a long book's parts (pdf_join.h) over qpdf's object copier.
#include "typeset/pdf_join.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tavlen::typeset {

namespace {

using Handle = QPDFObjectHandle;

// What the join cannot carry over exactly.
struct Unjoinable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The catalog entries the join knows how to carry: anything else (named destinations, forms,
// attachments) stops it.
const std::set<std::string> kCatalogKeys = {"/Type",          "/Pages",    "/Lang",          "/MarkInfo",
                                            "/Metadata",      "/Outlines", "/PageLabels",    "/StructTreeRoot",
                                            "/ViewerPreferences", "/OutputIntents"};

void check_catalog(Handle catalog) {
  for (const std::string& key : catalog.getKeys()) {
    if (!kCatalogKeys.count(key)) throw Unjoinable("a part's catalog holds " + key);
  }
}

// A copy in `base` of an object of another file: indirect objects through the copier (which
// keeps what it copied, so shared objects are copied once), direct ones item by item.
Handle copy_in(QPDF& base, Handle object) {
  if (object.isIndirect()) return base.copyForeignObject(object);
  if (object.isArray()) {
    Handle out = Handle::newArray();
    for (Handle item : object.aitems()) out.appendItem(copy_in(base, item));
    return out;
  }
  if (object.isDictionary()) {
    Handle out = Handle::newDictionary();
    for (auto& [key, value] : object.ditems()) out.replaceKey(key, copy_in(base, value));
    return out;
  }
  return object.shallowCopy();
}

// Adds `by` to the integer entry `key` of `object`, when it has one.
void shift_key(Handle object, const std::string& key, long long by) {
  if (!object.isDictionary() || !object.hasKey(key)) return;
  Handle value = object.getKey(key);
  if (!value.isInteger()) throw Unjoinable(key + " is not a number");
  object.replaceKey(key, Handle::newInteger(value.getIntValue() + by));
}

// The items of an entry that holds one object or an array of them.
std::vector<Handle> items_of(Handle value) {
  if (value.isArray()) return value.getArrayAsVector();
  if (value.isNull()) return {};
  return {value};
}

// The outline of the joined file: the parts' top-level items in turn under one root.
class OutlineJoin {
 public:
  OutlineJoin(QPDF& base, Handle catalog) : base_(base), catalog_(catalog) {}

  void append(Handle foreign_root) {
    if (!foreign_root.isDictionary() || !foreign_root.getKey("/First").isDictionary()) return;
    Handle root = catalog_.getKey("/Outlines");
    if (!root.isDictionary()) {
      root = base_.makeIndirectObject(Handle::parse("<< /Type /Outlines /Count 0 >>"));
      catalog_.replaceKey("/Outlines", root);
    }
    Handle first = copy_in(base_, foreign_root.getKey("/First"));
    Handle last = root.getKey("/Last");
    if (last.isDictionary()) {
      last.replaceKey("/Next", first);
      first.replaceKey("/Prev", last);
    } else {
      first.removeKey("/Prev");
      root.replaceKey("/First", first);
    }
    Handle item = first;
    std::set<QPDFObjGen> seen;
    while (item.isDictionary()) {
      if (item.isIndirect() && !seen.insert(item.getObjGen()).second) throw Unjoinable("an outline loops");
      item.replaceKey("/Parent", root);
      last = item;
      item = item.getKey("/Next");
    }
    root.replaceKey("/Last", last);
    Handle count = root.getKey("/Count"), more = foreign_root.getKey("/Count");
    if (count.isInteger() && more.isInteger()) {
      root.replaceKey("/Count", Handle::newInteger(count.getIntValue() + more.getIntValue()));
    }
  }

 private:
  QPDF& base_;
  Handle catalog_;
};

// The structure tree of the joined file: every part's top-level elements under the first part's
// document element, the parent tree's keys moved past those of the parts before, and the element
// identifiers that count within a part ("Note 3") counted on through the book.
class StructureJoin {
 public:
  StructureJoin(QPDF& base, Handle root) : base_(base), root_(root) {
    if (!root_.isDictionary()) return;
    document_ = single_element(root_);
    if (!document_.getKey("/K").isArray()) {
      document_.replaceKey("/K", Handle::newArray(items_of(document_.getKey("/K"))));
    }
    add_parent_entries(root_, base_, 0, false);
    next_key_ = next_key_of(root_);
    add_identifiers(root_, base_, false);
    add_maps(root_);
  }

  bool tagged() { return root_.isDictionary(); }
  long long next_key() const { return next_key_; }

  // The part's tree, the pages of the part already copied in.
  void append(QPDF& part, Handle foreign_root, long long key_offset) {
    if (foreign_root.isDictionary() != tagged()) throw Unjoinable("only some parts are tagged");
    if (!tagged()) return;
    Handle foreign_document = single_element(foreign_root);
    Handle kids = document_.getKey("/K");
    for (Handle child : items_of(foreign_document.getKey("/K"))) {
      if (!child.isDictionary() || child.getKey("/Type").isNameAndEquals("/MCR") ||
          child.getKey("/Type").isNameAndEquals("/OBJR")) {
        throw Unjoinable("a part's document element holds content of its own");
      }
      Handle copy = copy_in(base_, child);
      copy.replaceKey("/P", document_);
      kids.appendItem(copy);
    }
    add_parent_entries(foreign_root, part, key_offset, true);
    next_key_ = key_offset + next_key_of(foreign_root);
    add_identifiers(foreign_root, part, true);
    add_maps(foreign_root);
  }

  void finish() {
    if (!tagged()) return;
    Handle nums = Handle::newArray();
    for (auto& [key, value] : parent_entries_) {
      nums.appendItem(Handle::newInteger(key));
      nums.appendItem(value);
    }
    Handle tree = Handle::newDictionary();
    tree.replaceKey("/Nums", nums);
    root_.replaceKey("/ParentTree", base_.makeIndirectObject(tree));
    root_.replaceKey("/ParentTreeNextKey", Handle::newInteger(next_key_));
    if (!identifiers_.empty()) {
      Handle names = Handle::newArray();
      for (auto& [key, value] : identifiers_) {
        names.appendItem(Handle::newString(key));
        names.appendItem(value);
      }
      Handle tree_of_ids = Handle::newDictionary();
      tree_of_ids.replaceKey("/Names", names);
      root_.replaceKey("/IDTree", tree_of_ids);
    }
    for (auto& [key, map] : maps_) {
      if (!map.empty()) {
        Handle dict = Handle::newDictionary();
        for (auto& [name, value] : map) dict.replaceKey(name, value);
        root_.replaceKey(key, dict);
      }
    }
  }

 private:
  static Handle single_element(Handle root) {
    std::vector<Handle> kids = items_of(root.getKey("/K"));
    if (kids.size() != 1 || !kids[0].isDictionary()) throw Unjoinable("a part's structure tree has no one document element");
    return kids[0];
  }

  static long long next_key_of(Handle root) {
    Handle next = root.getKey("/ParentTreeNextKey");
    if (next.isInteger()) return next.getIntValue();
    long long out = 0;
    Handle tree = root.getKey("/ParentTree");
    if (tree.isDictionary()) {
      QPDFNumberTreeObjectHelper helper(tree, *tree.getOwningQPDF());
      for (auto& [key, value] : helper) out = std::max(out, key + 1);
    }
    return out;
  }

  void add_parent_entries(Handle root, QPDF& owner, long long offset, bool foreign) {
    Handle tree = root.getKey("/ParentTree");
    if (!tree.isDictionary()) return;
    QPDFNumberTreeObjectHelper helper(tree, owner);
    for (auto& [key, value] : helper) {
      Handle copy = foreign ? copy_in(base_, value) : value;
      if (!parent_entries_.emplace(key + offset, copy).second) throw Unjoinable("the parent tree's keys overlap");
    }
  }

  void add_identifiers(Handle root, QPDF& owner, bool foreign) {
    Handle tree = root.getKey("/IDTree");
    if (!tree.isDictionary()) return;
    QPDFNameTreeObjectHelper helper(tree, owner);
    std::map<std::string, std::set<long long>> numbers;
    for (auto& [key, value] : helper) {
      for (char c : key) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) throw Unjoinable("an element's identifier is not plain text");
      }
      std::string name = key;
      const auto space = key.rfind(' ');
      long long n = 0;
      bool numbered = space != std::string::npos && space + 1 < key.size();
      for (std::size_t i = space + 1; numbered && i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9' || i - space > 9) numbered = false;
        else n = n * 10 + (key[i] - '0');
      }
      if (numbered) {
        const std::string prefix = key.substr(0, space);
        numbers[prefix].insert(n);
        name = prefix + " " + std::to_string(n + counted_[prefix]);
      }
      Handle element = foreign ? copy_in(base_, value) : value;
      if (element.isDictionary() && element.getKey("/ID").isString() && element.getKey("/ID").getStringValue() == key) {
        element.replaceKey("/ID", Handle::newString(name));
      }
      if (!identifiers_.emplace(name, element).second) throw Unjoinable("two parts name an element alike");
    }
    // Identifiers count from 1 in each part, as they count from 1 in the book.
    for (auto& [prefix, seen] : numbers) {
      if (*seen.begin() != 1 || *seen.rbegin() != static_cast<long long>(seen.size())) {
        throw Unjoinable("a part's element identifiers do not count from one");
      }
      counted_[prefix] += static_cast<long long>(seen.size());
    }
  }

  void add_maps(Handle root) {
    for (const char* key : {"/RoleMap", "/ClassMap"}) {
      Handle map = root.getKey(key);
      if (!map.isDictionary()) continue;
      for (auto& [name, value] : map.ditems()) {
        if (value.isIndirect() || value.isArray() || value.isDictionary()) {
          if (!maps_[key].count(name)) maps_[key][name] = copy_in(base_, value);
          continue;
        }
        auto [at, added] = maps_[key].emplace(name, value.shallowCopy());
        if (!added && at->second.unparse() != value.unparse()) throw Unjoinable(std::string("the parts' ") + key + " differ");
      }
    }
  }

  QPDF& base_;
  Handle root_;
  Handle document_;
  long long next_key_ = 0;
  std::map<long long, Handle> parent_entries_;
  std::map<std::string, Handle> identifiers_;
  std::map<std::string, long long> counted_;
  std::map<std::string, std::map<std::string, Handle>> maps_;
};

// The metadata's page count, which the first part wrote for its own pages.
void set_metadata_pages(Handle catalog, std::size_t pages) {
  Handle metadata = catalog.getKey("/Metadata");
  if (!metadata.isStream()) return;
  auto data = metadata.getStreamData(qpdf_dl_all);
  std::string xml(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  const std::string open = "<xmpTPg:NPages>", close = "</xmpTPg:NPages>";
  const auto from = xml.find(open);
  if (from == std::string::npos) return;
  const auto to = xml.find(close, from);
  if (to == std::string::npos) throw Unjoinable("the metadata's page count is not closed");
  xml.replace(from + open.size(), to - from - open.size(), std::to_string(pages));
  metadata.replaceStreamData(xml, Handle::newNull(), Handle::newNull());
}

// Moves the parent-tree keys that a copied page, its links and its pictures name past the keys of
// the parts before.
void shift_page_keys(Handle page, long long offset, std::set<QPDFObjGen>& shifted) {
  shift_key(page, "/StructParents", offset);
  for (Handle annotation : items_of(page.getKey("/Annots"))) {
    if (annotation.isIndirect() && !shifted.insert(annotation.getObjGen()).second) continue;
    shift_key(annotation, "/StructParent", offset);
  }
  QPDFPageObjectHelper(page).forEachXObject(true, [&](Handle& xobject, Handle&, std::string const&) {
    if (!shifted.insert(xobject.getObjGen()).second) return;
    shift_key(xobject.getDict(), "/StructParent", offset);
    shift_key(xobject.getDict(), "/StructParents", offset);
  });
}

// The links to other parts' places made links to those places, as the engine writes a link to a
// place of its own file: to a point 10 points above it (so that the line before shows), described
// by the page's number.
void resolve_links(QPDF& base, const std::map<std::string, BookPlace>& places) {
  const std::vector<Handle>& pages = base.getAllPages();
  std::set<QPDFObjGen> seen;
  for (Handle page : pages) {
    for (Handle annotation : items_of(page.getKey("/Annots"))) {
      if (!annotation.isDictionary() || (annotation.isIndirect() && !seen.insert(annotation.getObjGen()).second)) continue;
      Handle action = annotation.getKey("/A");
      if (!action.isDictionary() || !action.getKey("/S").isNameAndEquals("/URI") || !action.getKey("/URI").isString()) continue;
      const std::string address = action.getKey("/URI").getStringValue();
      if (address.rfind(kLinkElsewhere, 0) != 0) continue;
      const auto found = places.find(address.substr(kLinkElsewhere.size()));
      if (found == places.end() || found->second.page < 1 || found->second.page > pages.size()) {
        throw Unjoinable("a link's place in another part was not reported");
      }
      const BookPlace& place = found->second;
      Handle target = pages[place.page - 1];
      Handle box = target.getKey("/MediaBox");
      if (!box.isArray() || box.getArrayNItems() != 4 || !box.getArrayItem(3).isNumber()) {
        throw Unjoinable("a linked page has no media box");
      }
      const double top = box.getArrayItem(3).getNumericValue();
      annotation.removeKey("/A");
      annotation.replaceKey("/Dest", Handle::newArray({target, Handle::newName("/XYZ"), Handle::newReal(place.x, 6),
                                                       Handle::newReal(top - std::max(place.y - 10.0, 0.0), 6),
                                                       Handle::newInteger(0)}));
      annotation.replaceKey("/Contents", Handle::newString("page " + std::to_string(place.number)));
    }
  }
}

struct OpenPart {
  std::unique_ptr<QPDF> doc;
  std::vector<Handle> pages;
};

// Parts read while the one before is copied in: reading a part's objects is about half of its
// turn, and each part is a QPDF of its own, which qpdf lets a thread of its own use. Two, so that
// a short part's turn does not leave the next one waiting for its read; the join then holds the
// objects of three parts at most, never their streams' data.
constexpr std::size_t kPartsReadAhead = 2;

// A part read from its file, every object parsed (otherwise read one by one as the copy reaches
// it). A copied stream's data is read from the part's file only when the joined file is written.
OpenPart open_part(const PdfPart& part) {
  OpenPart out{std::make_unique<QPDF>(), {}};
  out.doc->setSuppressWarnings(true);
  out.doc->processFile(part.file.c_str());
  std::vector<QPDFObjGen> objects;
  for (const auto& entry : out.doc->getXRefTable()) objects.push_back(entry.first);
  for (QPDFObjGen object : objects) (void)out.doc->getObject(object).getTypeCode();
  out.doc->pushInheritedAttributesToPage();
  out.pages = out.doc->getAllPages();
  if (out.pages.size() < part.stand_in_pages) throw Unjoinable("a part has fewer pages than its stand-ins");
  for (std::size_t i = 0; i < part.stand_in_pages; ++i) {
    if (out.pages[i].hasKey("/StructParents") || out.pages[i].hasKey("/Annots")) {
      throw Unjoinable("a stand-in page holds tagged content or links");
    }
  }
  check_catalog(out.doc->getRoot());
  return out;
}

void join(const std::vector<PdfPart>& parts, const std::filesystem::path& out, const std::map<std::string, BookPlace>& places,
          const std::function<void(QPDF&)>& finish) {
  if (parts.front().stand_in_pages != 0) throw Unjoinable("the first part starts with stand-ins");
  // A part that cannot be joined ends the join with the reads still running: it waits for them
  // here, after the first part has gone.
  std::deque<std::future<OpenPart>> ahead;
  std::size_t asked = 1;
  const auto read_ahead = [&] {
    while (asked < parts.size() && ahead.size() < kPartsReadAhead) {
      ahead.push_back(std::async(std::launch::async, open_part, std::cref(parts[asked++])));
    }
  };
  read_ahead();
  OpenPart first_part = open_part(parts.front());
  QPDF& base = *first_part.doc;
  Handle catalog = base.getRoot();
  QPDFPageDocumentHelper base_pages(base);

  std::vector<Handle> labels;
  const bool labelled = catalog.hasKey("/PageLabels");
  std::size_t count = first_part.pages.size();
  first_part.pages.clear();
  if (labelled) {
    QPDFPageLabelDocumentHelper(base).getLabelsForPageRange(0, static_cast<long long>(count) - 1, 0, labels);
  }

  OutlineJoin outline(base, catalog);
  StructureJoin structure(base, catalog.getKey("/StructTreeRoot"));
  std::string version = base.getPDFVersion();
  std::set<QPDFObjGen> shifted;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    // The part is let go at the end of its turn: what was copied of it refers to its file alone.
    OpenPart open = ahead.front().get();
    ahead.pop_front();
    read_ahead();
    QPDF& part = *open.doc;
    const std::vector<Handle>& pages = open.pages;
    const std::size_t first = parts[i].stand_in_pages;
    if (part.getRoot().hasKey("/PageLabels") != labelled) throw Unjoinable("only some parts have page labels");
    if (part.getPDFVersion() > version) version = part.getPDFVersion();
    // The pages first and their links after, so that a link to a later page of the part finds
    // that page copied.
    std::vector<std::pair<Handle, Handle>> links;
    for (std::size_t p = first; p < pages.size(); ++p) {
      Handle page = pages[p];
      Handle annotations = page.getKey("/Annots");
      page.removeKey("/Annots");
      base_pages.addPage(QPDFPageObjectHelper(page), false);
      links.emplace_back(base.getAllPages().back(), annotations);
    }
    for (auto& [copy, annotations] : links) {
      if (!annotations.isNull()) copy.replaceKey("/Annots", copy_in(base, annotations));
    }
    if (labelled) {
      QPDFPageLabelDocumentHelper(part).getLabelsForPageRange(
          static_cast<long long>(first), static_cast<long long>(pages.size()) - 1, static_cast<long long>(count), labels);
    }
    const long long offset = structure.next_key();
    if (structure.tagged()) {
      for (auto& [copy, annotations] : links) shift_page_keys(copy, offset, shifted);
    }
    outline.append(part.getRoot().getKey("/Outlines"));
    structure.append(part, part.getRoot().getKey("/StructTreeRoot"), offset);
    count += pages.size() - first;
  }
  resolve_links(base, places);
  structure.finish();
  if (labelled) {
    Handle tree = Handle::newDictionary();
    tree.replaceKey("/Nums", Handle::newArray(labels));
    catalog.replaceKey("/PageLabels", base.makeIndirectObject(tree));
  }
  set_metadata_pages(catalog, count);
  if (finish) finish(base);

  QPDFWriter writer(base, out.c_str());
  // The streams as the engine compressed them.
  writer.setObjectStreamMode(qpdf_o_disable);
  writer.setDecodeLevel(qpdf_dl_none);
  writer.setMinimumPDFVersion(version);
  writer.write();
}

}  // namespace

tavlen::Status join_pdf_parts(const std::vector<PdfPart>& parts, const std::filesystem::path& out,
                              const std::map<std::string, BookPlace>& places, const std::function<void(QPDF&)>& finish) {
  if (parts.empty()) return tavlen::err(std::string("there are no parts to join"));
  try {
    join(parts, out, places, finish);
    return {};
  } catch (const Unjoinable& e) {
    return tavlen::err(std::string(e.what()));
  } catch (const std::exception& e) {
    return tavlen::err(std::string("the parts could not be joined (") + e.what() + ")");
  }
}

}  // namespace tavlen::typeset
