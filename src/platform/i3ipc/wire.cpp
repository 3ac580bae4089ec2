#include "platform/i3ipc/wire.hpp"

namespace lumbrex::platform::i3ipc {
namespace {

void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint32_t get32(std::string_view b) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[i]);
  return v;
}

}  // namespace

std::string encode(std::uint32_t type, std::string_view payload) {
  std::string out(kMagic);
  put32(out, static_cast<std::uint32_t>(payload.size()));
  put32(out, type);
  out.append(payload);
  return out;
}

Result<Header> decode_header(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) return fail("short i3 IPC header");
  if (bytes.substr(0, kMagic.size()) != kMagic) return fail("not an i3 IPC message");
  Header h{get32(bytes.substr(kMagic.size())), get32(bytes.substr(kMagic.size() + 4))};
  if (h.length > kMaxPayload)
    return fail("i3 IPC payload of " + std::to_string(h.length) + " bytes");
  return h;
}

}  // namespace lumbrex::platform::i3ipc
