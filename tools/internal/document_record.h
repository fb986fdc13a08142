// The document record that the tools' book writers store: a new id, one time stamp for its
// creation and change, "[]" linked entries, its heading shown, everything optional absent.
#pragma once

#include <cstdint>
#include <string>

#include "binder/document_record.h"

namespace tavlen::tools {

binder::Document new_document_record(const std::string& parent_id, const std::string& name,
                                     const std::string& doc_type, std::string content, std::int32_t position);

}  // namespace tavlen::tools
