// Field tables and block-style defaults of the special pages.
#include "style/special_pages.h"

namespace tavlen::style {

// Supplies the block-style defaults of the special pages and the tables that tie their
// enumerations and records to JSON texts and keys. The default functions initialise members in the
// header, so a record built without arguments already carries them, and a key listed with field()
// falls back to that same value when absent. The page tables are in turn reached through the
// members of SpecialPagesConfig, whose table comes last. Each table is a function-local static,
// built on first use and returned by reference; the pointer argument only selects the overload and
// is not read.
ElementStyle heading_title_style_default() {
  ElementStyle e;
  e.bold = true;
  return e;
}

// Only the alignment departs from the plain block style, so later changes to ElementStyle's other
// initialisers reach this page too.
ElementStyle copyright_body_style_default() {
  ElementStyle e;
  e.alignment = ElemAlignment::center;
  return e;
}

ElementStyle dedication_body_style_default() {
  ElementStyle e;
  e.italic = true;
  e.alignment = ElemAlignment::center_block;
  return e;
}

// Sets no alignment, so the epigraph keeps the plain block style's own, unlike the dedication.
ElementStyle epigraph_body_style_default() {
  ElementStyle e;
  e.italic = true;
  return e;
}

// The texts stand in the order of the enumerators (top, center, bottom); a new enumerator needs
// its text at the same place.
const EnumTable& enum_table(const CopyrightPosition*) {
  static const EnumTable table({"top", "center", "bottom"});
  return table;
}

// Here none is an ordinary stored choice with its own text, not the mark of an absent key: preset
// is required.
const EnumTable& enum_table(const CopyrightPreset*) {
  static const EnumTable table({"simple", "full_legal", "creative_commons", "none"});
  return table;
}

// The order starts with center, as the enumeration does, and not from the top of the page
// downwards.
const EnumTable& enum_table(const VerticalPosition*) {
  static const EnumTable table({"center", "upper_third", "lower_third"});
  return table;
}

const EnumTable& enum_table(const TocStyle*) {
  static const EnumTable table({"plain", "with_dots", "minimal"});
  return table;
}

// The text "none" is also what an absent heading_depth amounts to, since TocConfig starts with
// that enumerator.
const EnumTable& enum_table(const TocHeadingDepth*) {
  static const EnumTable table({"none", "level2", "level3"});
  return table;
}

const EnumTable& enum_table(const AboutAuthorLayout*) {
  static const EnumTable table({"prose", "with_photo"});
  return table;
}

const EnumTable& enum_table(const PhotoPosition*) {
  static const EnumTable table({"left", "right", "above"});
  return table;
}

// The first text is prose, yet a new AlsoByConfig starts with list: the default comes from the
// record's initialiser, not from the order here.
const EnumTable& enum_table(const AlsoByLayout*) {
  static const EnumTable table({"prose", "list"});
  return table;
}

const EnumTable& enum_table(const PartTitlePosition*) {
  static const EnumTable table({"top", "center", "bottom"});
  return table;
}

// Every absent key that is not required reads as the record default's value (field()).

const RecordTable<TitlePageConfig>& record_table(const TitlePageConfig*) {
  using T = TitlePageConfig;
  // All three keys are optional, so an empty object reads as a default TitlePageConfig with an
  // empty image_fit.
  static const auto table = make_record_table<T>("TitlePageConfig", field("body_style", &T::body_style),
                                                 field("title_style", &T::title_style),
                                                 field("image_fit", &T::image_fit));
  return table;
}

const RecordTable<CopyrightConfig>& record_table(const CopyrightConfig*) {
  using C = CopyrightConfig;
  // The two block styles are optional: without body_style the text reads as centred, through the
  // member's initialiser.
  static const auto table = make_record_table<C>(
      "CopyrightConfig", required("position", &C::position), required("font_size_pt", &C::font_size_pt),
      required("include_year", &C::include_year), required("preset", &C::preset),
      field("body_style", &C::body_style), field("title_style", &C::title_style));
  return table;
}

const RecordTable<DedicationConfig>& record_table(const DedicationConfig*) {
  using D = DedicationConfig;
  // A dedication holding only vertical_position is complete; its body then reads as italic and
  // centred as a block.
  static const auto table = make_record_table<D>("DedicationConfig",
                                                 required("vertical_position", &D::vertical_position),
                                                 field("body_style", &D::body_style),
                                                 field("title_style", &D::title_style));
  return table;
}

const RecordTable<EpigraphConfig>& record_table(const EpigraphConfig*) {
  using E = EpigraphConfig;
  // The width has no fallback: an object without quote_width_pct fails to read instead of taking
  // the record's 65.
  static const auto table = make_record_table<E>(
      "EpigraphConfig", required("quote_width_pct", &E::quote_width_pct),
      required("show_rule_above_attribution", &E::show_rule_above_attribution), field("body_style", &E::body_style),
      field("title_style", &E::title_style));
  return table;
}

const RecordTable<TocConfig>& record_table(const TocConfig*) {
  using T = TocConfig;
  // A contents object without heading_depth still reads, and gets none, so no deeper headings are
  // asked for.
  static const auto table = make_record_table<T>(
      "TocConfig", required("title_text", &T::title_text), required("style", &T::style),
      required("show_page_numbers", &T::show_page_numbers), required("show_chapter_numbers", &T::show_chapter_numbers),
      field("body_style", &T::body_style), field("title_style", &T::title_style),
      field("heading_depth", &T::heading_depth));
  return table;
}

const RecordTable<ForewordConfig>& record_table(const ForewordConfig*) {
  using F = ForewordConfig;
  // The optional byline_name sits between two required keys; its absence reads as the empty text,
  // the same state as a stored empty one.
  static const auto table = make_record_table<F>(
      "ForewordConfig", required("show_author_line", &F::show_author_line), field("byline_name", &F::byline_name),
      required("include_in_toc", &F::include_in_toc), field("body_style", &F::body_style),
      field("title_style", &F::title_style));
  return table;
}

const RecordTable<AboutAuthorConfig>& record_table(const AboutAuthorConfig*) {
  using A = AboutAuthorConfig;
  // Only layout must be present: an object with just "with_photo" reads as a photo on the left at
  // 32 percent.
  static const auto table = make_record_table<A>(
      "AboutAuthorConfig", required("layout", &A::layout), field("photo_position", &A::photo_position),
      field("photo_size_pct", &A::photo_size_pct), field("body_style", &A::body_style),
      field("title_style", &A::title_style));
  return table;
}

const RecordTable<AlsoByConfig>& record_table(const AlsoByConfig*) {
  using A = AlsoByConfig;
  static const auto table = make_record_table<A>("AlsoByConfig", required("layout", &A::layout),
                                                 field("body_style", &A::body_style),
                                                 field("title_style", &A::title_style));
  return table;
}

// Both switches are required even though the record starts them as true; only the two block styles
// may be left out.
const RecordTable<GlossaryConfig>& record_table(const GlossaryConfig*) {
  using G = GlossaryConfig;
  static const auto table = make_record_table<G>(
      "GlossaryConfig", required("term_bold", &G::term_bold),
      required("alphabetical_headers", &G::alphabetical_headers), field("body_style", &G::body_style),
      field("title_style", &G::title_style));
  return table;
}

// With every key optional, an object that holds only title_scale keeps the title over the image,
// at the top, with opacity 100.
const RecordTable<PartPageConfig>& record_table(const PartPageConfig*) {
  using P = PartPageConfig;
  static const auto table = make_record_table<P>(
      "PartPageConfig", field("title_over_image", &P::title_over_image), field("text_color", &P::text_color),
      field("image_opacity", &P::image_opacity), field("title_scale", &P::title_scale),
      field("title_position", &P::title_position));
  return table;
}

// The part page alone is optional, so an object without it reads with a default PartPageConfig,
// while a missing glossary, for example, fails the whole read.
const RecordTable<SpecialPagesConfig>& record_table(const SpecialPagesConfig*) {
  using S = SpecialPagesConfig;
  static const auto table = make_record_table<S>(
      "SpecialPagesConfig", required("title_page", &S::title_page), required("copyright", &S::copyright),
      required("dedication", &S::dedication), required("epigraph", &S::epigraph), required("toc", &S::toc),
      required("foreword", &S::foreword), required("about_author", &S::about_author),
      required("also_by", &S::also_by), required("glossary", &S::glossary), field("part", &S::part));
  return table;
}

}  // namespace tavlen::style
