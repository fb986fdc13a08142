// The rows a new project starts with: default labels, statuses and the built-in note templates.
#include "project/internal/seeds.h"

#include <initializer_list>

namespace tavlen::project {

namespace {

// One line of a note template: a title, a section heading, a field to fill in, or an empty
// paragraph. Texts are stored as HTML, so an ampersand is written "&amp;".
enum class Line { title, section, field, empty };

// The text goes into the HTML exactly as written, with no escaping, so a bare "<" would turn into
// markup. For Line::empty the text is not read.
struct TemplateLine {
  Line kind;
  const char* text;
};

// Joins the lines with a newline between neighbours and none at either end. The list {T, "Note"},
// {E, ""} gives "<h2>Note</h2>", a newline, then "<p> </p>"; an empty list gives an empty string.
std::string html_of(std::initializer_list<TemplateLine> lines) {
  std::string html;
  for (const TemplateLine& line : lines) {
    // Testing for an empty string finds the first line only because each case below appends
    // something, even Line::empty.
    if (!html.empty()) html += '\n';
    // There is no default case: a new kind added to Line without a case here would leave just its
    // newline in the note.
    switch (line.kind) {
      // The std::string wrapper is needed because two plain C strings cannot be joined with "+".
      case Line::title: html += std::string("<h2>") + line.text + "</h2>"; break;
      case Line::section: html += std::string("<h3>") + line.text + "</h3>"; break;
      // The colon and the space after it are added here, so a field's text is given without them:
      // "Age" becomes "<p><strong>Age:</strong> </p>".
      case Line::field: html += std::string("<p><strong>") + line.text + ":</strong> </p>"; break;
      case Line::empty: html += "<p> </p>"; break;
    }
  }
  return html;
}

// Short names keep the template tables below compact. They sit in the unnamed namespace, so they
// cannot clash with names in other source files.
constexpr Line T = Line::title, S = Line::section, F = Line::field, E = Line::empty;

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Each colour is written as "#" and six hexadecimal digits.
const std::vector<LabelSeed>& default_labels() {
  static const std::vector<LabelSeed> labels = {
      {"Red", "#c9566b"},  {"Orange", "#b06840"}, {"Yellow", "#d4a853"},
      {"Green", "#5a8c6e"}, {"Blue", "#5a7a94"},   {"Purple", "#8b7db8"},
  };
  return labels;
}

// The entries point at string literals, which outlive the vector, so nothing has to own or free
// them.
const std::vector<const char*>& default_statuses() {
  static const std::vector<const char*> statuses = {"To Do", "In Progress", "First Draft", "Revised", "Final"};
  return statuses;
}

// The first call runs html_of for each template; later calls return the same finished vector. Only
// texts passed to html_of are HTML: the two strings before each call are stored as they stand, so
// an ampersand there would not be turned into an entity by this code.
const std::vector<NoteTemplateSeed>& builtin_note_templates() {
  static const std::vector<NoteTemplateSeed> templates = {
      {"Character Sheet", "Characters",
       html_of({{T, "Character Sheet"},
                {S, "Identity"}, {F, "Name"}, {F, "Age"}, {F, "Gender / Pronouns"},
                {F, "Occupation / Role"}, {F, "Nationality / Origin"},
                {S, "Appearance"}, {F, "Height / Build"}, {F, "Hair"}, {F, "Eyes"},
                {F, "Distinguishing Features"},
                {S, "Personality"}, {F, "Core Traits"}, {F, "Greatest Strength"}, {F, "Fatal Flaw"},
                {F, "Fears"}, {F, "Desires"},
                {S, "Background"}, {F, "Early Life"}, {F, "Key Relationships"}, {F, "Defining Moment"},
                {S, "Story Role"}, {F, "Goal in Story"}, {F, "Internal Conflict"}, {F, "Arc Summary"},
                {S, "Notes"}, {E, ""}})},
      {"Location", "World-building",
       html_of({{T, "Location"},
                {S, "Overview"}, {F, "Name"}, {F, "Type"}, {F, "Region / Country"}, {F, "Climate"},
                {S, "Appearance"}, {F, "General Look &amp; Feel"}, {F, "Key Landmarks"},
                {F, "Sounds / Smells / Atmosphere"},
                {S, "People &amp; Culture"}, {F, "Population"}, {F, "Dominant Culture / Religion"},
                {F, "Language / Dialect"}, {F, "Economy"},
                {S, "History"}, {F, "Founded / Origin"}, {F, "Key Historical Events"},
                {F, "Current Political Status"},
                {S, "Story Relevance"}, {F, "What Happens Here"}, {F, "Why It Matters"},
                {S, "Notes"}, {E, ""}})},
      {"World-building / Lore", "World-building",
       html_of({{T, "World-building / Lore"},
                {S, "Concept"}, {F, "Name / Title"}, {F, "Category"}, {F, "One-line Summary"},
                {S, "Details"}, {F, "Origin / History"}, {F, "How It Works"}, {F, "Who Knows About It"},
                {F, "Who Controls / Uses It"},
                {S, "Rules &amp; Limitations"}, {E, ""},
                {S, "Impact on the World"}, {F, "Social Impact"}, {F, "Political Impact"},
                {F, "Economic Impact"},
                {S, "Story Relevance"}, {F, "How It Drives the Plot"}, {F, "Character Connections"},
                {S, "Notes"}, {E, ""}})},
      {"Chapter Outline", "Planning",
       html_of({{T, "Chapter Outline"},
                {F, "Chapter Number / Title"}, {F, "POV Character"}, {F, "Timeline / Date (in-story)"},
                {F, "Location(s)"},
                {S, "Goal"}, {F, "What the protagonist wants this chapter"},
                {F, "What the chapter must accomplish for the story"},
                {S, "Scene Breakdown"}, {F, "Scene 1"}, {F, "Scene 2"}, {F, "Scene 3"},
                {S, "Conflict"}, {F, "Main Obstacle"}, {F, "How it escalates"},
                {S, "Outcome"}, {F, "What changes by the end"}, {F, "Hook / Lead-in to next chapter"},
                {S, "Notes &amp; Research Needed"}, {E, ""}})},
      {"General Note", "General", html_of({{T, "Note"}, {E, ""}})},
  };
  return templates;
}

}  // namespace tavlen::project
