// A text as a reader takes it in, for round trips checked word by word: the words of the body in
// order with their emphasis, the words of each note, and where the notes and pictures stand; read
// from pandoc's document tree of a source and from the bodies the import stored.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "common/json.h"

namespace word_reading {

using tavlen::Json;

// The words of a text in order, each with its emphasis; the notes' words; and how many words of
// the body come before each note and each picture.
struct Reading {
  struct Word {
    std::string text;
    bool bold = false, italic = false, heading = false;
  };
  std::vector<Word> body;
  std::vector<std::vector<std::string>> notes;
  std::vector<std::size_t> note_at, picture_at;

  static const std::regex& word_re() {
    static const std::regex re("[A-Za-z0-9]+");
    return re;
  }
  static std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word_re()); it != std::sregex_iterator(); ++it)
      out.push_back(it->str());
    return out;
  }
  void add(const std::string& text, const Word& how, std::vector<std::string>* note) {
    for (auto& w : words_of(text)) {
      if (note) note->push_back(w);
      else body.push_back({w, how.bold, how.italic, how.heading});
    }
  }
  std::vector<std::string> body_words() const {
    std::vector<std::string> out;
    for (const auto& w : body) out.push_back(w.text);
    return out;
  }
};

// pandoc's document tree of the source.
inline void read_pandoc(const Json& node, Reading& r, Reading::Word how, std::vector<std::string>* note) {
  if (node.is_array()) {
    for (const auto& child : node) read_pandoc(child, r, how, note);
    return;
  }
  if (!node.is_object() || !node.contains("t")) return;
  const std::string t = node["t"].get<std::string>();
  if (t == "Str") return r.add(node["c"].get<std::string>(), how, note);
  if (t == "Image") {
    // A picture stands before its caption's words (its alternative text), as the plain text
    // shows them.
    r.picture_at.push_back(r.body.size());
    if (node["c"].is_array() && node["c"].size() > 1) read_pandoc(node["c"][1], r, how, note);
    return;
  }
  if (t == "Note") {
    r.note_at.push_back(r.body.size());
    r.notes.emplace_back();
    return read_pandoc(node["c"], r, how, &r.notes.back());
  }
  if (t == "Strong") how.bold = true;
  if (t == "Emph") how.italic = true;
  if (t == "Header") how.heading = true;
  if (node.contains("c")) read_pandoc(node["c"], r, how, note);
}

// A stored body as its reader sees it: the runs of a paragraph joined, then split into words.
inline void read_stored(const Json& node, Reading& r, std::vector<std::string>* note) {
  const Json content = node.value("content", Json::array());
  auto inline_node = [](const Json& child) {
    const std::string type = child.value("type", std::string());
    return type == "text" || type == "hardBreak" || type == "footnoteRef";
  };
  if (node.value("type", std::string()) == "image") {
    r.picture_at.push_back(r.body.size());
    return r.add(node.value("attrs", Json::object()).value("caption", std::string()), {}, note);
  }
  if (std::none_of(content.begin(), content.end(), inline_node)) {
    for (const auto& child : content) read_stored(child, r, note);
    return;
  }
  std::string text;
  std::vector<Reading::Word> how;                      // each byte's marks
  std::vector<std::pair<std::size_t, Json>> inside;    // notes and pictures, where they stand
  for (const auto& child : content) {
    const std::string type = child.value("type", std::string());
    if (type == "text") {
      Reading::Word marks;
      for (const auto& mark : child.value("marks", Json::array())) {
        marks.bold |= mark["type"] == "bold";
        marks.italic |= mark["type"] == "italic";
      }
      text += child["text"].get<std::string>();
      how.resize(text.size(), marks);
    } else if (type == "footnoteRef" || type == "image") {
      inside.emplace_back(text.size(), child);
    } else {
      text += ' ';
      how.resize(text.size());
    }
  }
  std::size_t next = 0;
  auto stand = [&](std::size_t before) {
    for (; next < inside.size() && inside[next].first <= before; ++next) {
      const Json& child = inside[next].second;
      if (child["type"] == "image") {
        r.picture_at.push_back(r.body.size());
        continue;
      }
      r.note_at.push_back(r.body.size());
      r.notes.emplace_back();
      read_stored(Json::parse(child["attrs"]["noteContent"].get<std::string>()), r, &r.notes.back());
    }
  };
  for (auto it = std::sregex_iterator(text.begin(), text.end(), Reading::word_re()); it != std::sregex_iterator();
       ++it) {
    std::size_t at = static_cast<std::size_t>(it->position());
    stand(at);
    r.add(it->str(), how[at], note);
  }
  stand(text.size());
}

// pandoc's plain text cut into the body and each note, the notes' numbers ("[1]") and the numbers
// of ordered list items ("2.  ") left out.
inline std::vector<std::string> body_and_notes(std::string plain) {
  plain = std::regex_replace(plain, std::regex("(^|\n) *[0-9]+[.)] +"), "$1");
  plain = std::regex_replace(plain, std::regex("\\[\\d+\\]"), "\x1f");  // a note's number
  std::vector<std::string> parts;
  for (std::size_t at = 0;;) {
    std::size_t next = plain.find("\n\x1f", at);
    parts.push_back(plain.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    at = next + 2;
  }
  return parts;
}

// The stored reading against pandoc's plain text of the source (`plain`: the body's words, then
// each note's) and its document tree (`blocks`: the emphasis of every word, where each note and
// each picture stands).
inline void expect_word_for_word(const std::string& plain, const Json& blocks, const Reading& stored) {
  const std::vector<std::string> parts = body_and_notes(plain);
  EXPECT_EQ(stored.body_words(), Reading::words_of(parts[0]));
  ASSERT_EQ(stored.notes.size(), parts.size() - 1);
  for (std::size_t n = 1; n < parts.size(); ++n) EXPECT_EQ(stored.notes[n - 1], Reading::words_of(parts[n])) << n;

  Reading source;
  read_pandoc(blocks, source, {}, nullptr);
  ASSERT_EQ(source.body_words(), stored.body_words());
  for (std::size_t w = 0; w < stored.body.size(); ++w) {
    const auto &want = source.body[w], &got = stored.body[w];
    EXPECT_EQ(got.italic, want.italic) << w << " " << got.text;
    if (!want.heading) {
      EXPECT_EQ(got.bold, want.bold) << w << " " << got.text;
    }
  }
  EXPECT_EQ(stored.note_at, source.note_at);
  EXPECT_EQ(stored.notes, source.notes);
  EXPECT_EQ(stored.picture_at, source.picture_at);
}

}  // namespace word_reading
