// What an i3 IPC socket sends: a frame header, then a GET_TREE or GET_WORKSPACES payload. The
// header is refused or read without reading past it, and any payload (bytes that are not UTF-8, a
// tree of any depth) is refused or reads into windows without throwing, each named by a number
// that tells which kind of id it is.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "check.hpp"
#include "platform/i3ipc/reply.hpp"
#include "platform/i3ipc/tree.hpp"
#include "platform/i3ipc/wire.hpp"

namespace i3ipc = lumbrex::platform::i3ipc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto h = i3ipc::decode_header(bytes)) {
    FUZZ_CHECK(bytes.size() >= i3ipc::kHeaderSize);
    FUZZ_CHECK(h->length <= i3ipc::kMaxPayload);
  }
  const auto parsed = i3ipc::parse_reply(bytes);
  if (!parsed) return 0;
  const nlohmann::json& json = *parsed;
  const auto visible = i3ipc::visible_workspaces(json);
  for (const auto& c : i3ipc::windows_of(json, visible)) {
    const std::int64_t hwnd = i3ipc::hwnd_of(c);
    FUZZ_CHECK(c.window ? hwnd == *c.window : hwnd == i3ipc::kConIdBase + c.con_id);
    FUZZ_CHECK(i3ipc::find_con(i3ipc::windows_of(json, visible), hwnd) != nullptr);
    FUZZ_CHECK(!(c.scratchpad && c.visible));
    (void)nlohmann::json(c.title).dump();  // a title the pages can be sent
  }
  return 0;
}
