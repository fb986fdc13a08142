// Reading a page's message to the bridge.
#include "app/shell/bridge_message.h"

#include <string>
#include <utility>
#include <vector>

#include "common/json_read.h"

namespace tavlen::app::shell {

// Lifts each well-formed string directly under "args" out of the page's object, serializes what is
// left, then puts the strings back under their names in the parsed result. With args {"text":
// "abc", "n": 1}, the JSON text carries "text" as null and "n" as 1, and "text" becomes "abc"
// again at the end. Strings nested deeper, or in an array, cross as JSON text.
tavlen::Result<tavlen::Json> read_bridge_message(JSCValue* value) {
  std::vector<std::pair<std::string, std::string>> strings;
  JSCValue* args = jsc_value_is_object(value) && !jsc_value_is_array(value)
                       ? jsc_value_object_get_property(value, "args")
                       : nullptr;
  if (args && jsc_value_is_object(args) && !jsc_value_is_array(args)) {
    JSCContext* context = jsc_value_get_context(value);
    JSCValue* well_formed = nullptr;
    JSCValue* placeholder = nullptr;
    char** names = jsc_value_object_enumerate_properties(args);
    for (char** name = names; name && *name; ++name) {
      JSCValue* member = jsc_value_object_get_property(args, *name);
      if (jsc_value_is_string(member)) {
        // Built at the first string and reused for the rest, so arguments without strings never
        // pay for it.
        if (!well_formed) {
          well_formed = jsc_context_evaluate(context, "(s) => s.isWellFormed()", -1);
        }
        JSCValue* checked =
            jsc_value_function_call(well_formed, JSC_TYPE_VALUE, member, G_TYPE_NONE);
        if (checked && jsc_value_to_boolean(checked)) {
          if (GBytes* bytes = jsc_value_to_string_as_bytes(member)) {
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            // Copied by size, so a NUL inside the text does not end it early.
            strings.emplace_back(*name, std::string(data ? data : "", size));
            g_bytes_unref(bytes);
            if (!placeholder) placeholder = jsc_value_new_null(context);
            // Replaced only once the copy is held, and before the serializing below, which would
            // otherwise write the text out after all.
            jsc_value_object_set_property(args, *name, placeholder);
          }
        }
        if (checked) g_object_unref(checked);
      }
      g_object_unref(member);
    }
    g_strfreev(names);
    if (well_formed) g_object_unref(well_formed);
    if (placeholder) g_object_unref(placeholder);
  }
  if (args) g_object_unref(args);
  char* json = jsc_value_to_json(value, 0);
  // A value with no JSON form reads as null rather than as an error.
  auto read = json ? tavlen::parse_json_text(json) : tavlen::Result<tavlen::Json>(tavlen::Json());
  g_free(json);
  if (read && read->is_object() && !strings.empty()) {
    auto taken = read->find("args");
    if (taken != read->end() && taken->is_object()) {
      for (auto& [name, text] : strings) (*taken)[name] = std::move(text);
    }
  }
  return read;
}

}  // namespace tavlen::app::shell
