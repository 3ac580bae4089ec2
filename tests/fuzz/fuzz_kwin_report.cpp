// What KWin's scripts send us: the watching script's report and an operation's answer, any
// text at all. Either is refused or read without throwing; every window read has an id of its
// own and a frame, every screen a size, and each window a number of its own.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "check.hpp"
#include "platform/kwin/report.hpp"

namespace kwin = lumbrex::platform::kwin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto report = kwin::decode_report(text)) {
    kwin::Ids ids;
    std::set<std::string> uuids;
    std::set<std::int64_t> numbers;
    for (const kwin::Window& w : report->windows) {
      FUZZ_CHECK(!w.uuid.empty());
      FUZZ_CHECK(uuids.insert(w.uuid).second);
      FUZZ_CHECK(w.frame.w >= 0 && w.frame.h >= 0);
      const std::int64_t id = ids.of(w);
      FUZZ_CHECK(w.x11_id ? id == w.x11_id : id >= kwin::Ids::kWaylandBase);
      FUZZ_CHECK(w.x11_id || numbers.insert(id).second);
      FUZZ_CHECK(ids.of(w) == id);
      (void)exclusion(kwin::seen_of(1, w), 1);
      (void)nlohmann::json(w.caption).dump();  // a title the pages can be sent
    }
    for (const auto& s : report->screens) FUZZ_CHECK(s.w > 0 && s.h > 0);
  }
  if (auto answer = kwin::decode_answer(text)) {
    if (answer->frame) FUZZ_CHECK(answer->frame->w >= 0 && answer->frame->h >= 0);
    if (answer->error) (void)nlohmann::json(*answer->error).dump();
  }
  return 0;
}
