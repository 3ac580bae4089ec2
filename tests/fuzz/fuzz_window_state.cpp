// window-state.json as it may be found on disk: anything at all. Reading keeps only records that
// are safe to apply, and what the store writes back reads back as the same records.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "shell/geometry_store.hpp"
#include "shell/policy.hpp"

namespace geometry = lumbrex::shell::geometry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const geometry::Records records = geometry::parse(text);
  for (const auto& [label, r] : records) {
    FUZZ_CHECK(lumbrex::shell::valid_label(label));
    FUZZ_CHECK(r.width > 0 && r.height > 0);
    // A restored window is placed with arithmetic on these; a quarter of the range leaves room.
    for (int v : {r.x, r.y, r.width, r.height}) FUZZ_CHECK(v >= INT_MIN / 4 && v <= INT_MAX / 4);
  }
  FUZZ_CHECK(geometry::parse(geometry::serialize(records)) == records);
  return 0;
}
