// The JSON form of the font references: the enumerations BodyFont, HeaderFont and NumberDigits
// (written as their stems or names) and the record CustomFontSpec {stem, display}, both keys required.
#pragma once

#include "style/field_table.h"
#include "style/font_refs.h"

namespace tavlen::style {

const EnumTable& enum_table(const BodyFont*);
const EnumTable& enum_table(const HeaderFont*);
const EnumTable& enum_table(const NumberDigits*);
const RecordTable<CustomFontSpec>& record_table(const CustomFontSpec*);

}  // namespace tavlen::style
