// registered.json's bytes as they may be found on disk. The text handed to the pages is valid
// UTF-8 whatever the bytes (the JSON writer refuses anything else, and one stray byte must not
// make the list look absent), valid files come through unchanged, and judging the text never
// throws.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "check.hpp"
#include "store/registered.hpp"
#include "util/json_text.hpp"

namespace store = lumbrex::store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = store::registered_text(bytes);
  FUZZ_CHECK(g_utf8_validate_len(text.data(), text.size(), nullptr));
  if (g_utf8_validate_len(bytes.data(), bytes.size(), nullptr)) FUZZ_CHECK(text == bytes);
  FUZZ_CHECK(text.empty() == bytes.empty());
  bool writable = true;
  try {
    (void)nlohmann::json(text).dump();
  } catch (const nlohmann::json::exception&) {
    writable = false;
  }
  FUZZ_CHECK(writable);

  // No problem means the pages may take the text as the list: nothing yet, or a JSON array
  // (read as page script reads it, unpaired surrogate escapes and all).
  const auto problem = store::registered_problem(text);
  if (problem)
    FUZZ_CHECK(!problem->empty() && !text.empty());
  else
    FUZZ_CHECK(text.empty() || lumbrex::parse_page_json(text).is_array());
  return 0;
}
