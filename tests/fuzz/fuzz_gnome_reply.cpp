// What our GNOME Shell extension answers, as its bytes arrive on the bus: a serialized
// (aa{sv}) that is read as the window list and as the work areas, whatever it holds. Every window
// read has an id and a frame, and the monitors come with a size, the primary first.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "check.hpp"
#include "platform/gnome/reply.hpp"

namespace gnome = lumbrex::platform::gnome;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GBytes* bytes = g_bytes_new(data, size);
  GVariant* reply =
      g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE("(aa{sv})"), bytes, FALSE));
  g_bytes_unref(bytes);
  auto windows = gnome::windows_from(reply);
  FUZZ_CHECK(windows.ok());
  for (const auto& w : *windows) {
    (void)exclusion(gnome::seen_of(w), 1);
    (void)nlohmann::json(w.title).dump();  // a title the pages can be sent
  }
  auto screens = gnome::screens_from(reply);
  FUZZ_CHECK(screens.ok());
  for (const auto& s : *screens) FUZZ_CHECK(s.w > 0 && s.h > 0);
  g_variant_unref(reply);
  return 0;
}
