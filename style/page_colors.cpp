// Field tables of the palette, the page background and the fore-edge art.
#include "style/page_colors.h"

namespace tavlen::style {

// Gives the palette, page background and fore-edge records their field tables, and the two
// background enums their name tables, tying JSON keys to struct members. The unnamed pointer
// parameter is not read; its type selects the overload. The tables are function-local statics,
// built on the first call, so the returned references stay valid between calls.
const RecordTable<ColorConfig>& record_table(const ColorConfig*) {
  using C = ColorConfig;
  static const auto table = make_record_table<C>("ColorConfig", required("text", &C::text), required("bg", &C::bg),
                                                 required("heading", &C::heading), required("accent", &C::accent));
  return table;
}

const EnumTable& enum_table(const PageBackgroundFit*) {
  // The table receives names without enumerators, so their order must follow the enum: cover, then
  // contain.
  static const EnumTable table({"cover", "contain"});
  return table;
}

const EnumTable& enum_table(const PageBackgroundExtent*) {
  // Same order as the enumerators of PageBackgroundExtent; a new one needs its name at the same
  // position.
  static const EnumTable table({"full_page", "margins_only"});
  return table;
}

const RecordTable<PageBackgroundConfig>& record_table(const PageBackgroundConfig*) {
  using P = PageBackgroundConfig;
  static const auto table = make_record_table<P>(
      "PageBackgroundConfig", field("image", &P::image), field("fit", &P::fit), field("extent", &P::extent),
      field("presence", &P::presence), field("text_color", &P::text_color));
  return table;
}

const RecordTable<ForcedEdgeConfig>& record_table(const ForcedEdgeConfig*) {
  using F = ForcedEdgeConfig;
  static const auto table = make_record_table<F>("ForcedEdgeConfig", field("image", &F::image),
                                                 field("inset_in", &F::inset_in), field("reverse", &F::reverse));
  return table;
}

}  // namespace tavlen::style
