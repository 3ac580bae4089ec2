#pragma once
// The i3 IPC framing, shared by i3 and sway: "i3-ipc", the payload's length and the message type
// as 32-bit little-endian numbers, then the JSON payload. Pure.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace lumbrex::platform::i3ipc {

enum class Message : std::uint32_t {
  run_command = 0,
  get_workspaces = 1,
  subscribe = 2,
  get_outputs = 3,
  get_tree = 4,
};

// Events carry the high bit; the rest is the event's number.
inline constexpr std::uint32_t kEventBit = 0x80000000u;
inline constexpr std::uint32_t kWorkspaceEvent = kEventBit | 0;
inline constexpr std::uint32_t kOutputEvent = kEventBit | 1;
inline constexpr std::uint32_t kWindowEvent = kEventBit | 3;

inline constexpr std::string_view kMagic = "i3-ipc";
inline constexpr std::size_t kHeaderSize = kMagic.size() + 8;
// A tree of thousands of windows is a few megabytes; anything far beyond is no reply of i3's.
inline constexpr std::uint32_t kMaxPayload = 64u << 20;

std::string encode(std::uint32_t type, std::string_view payload);

struct Header {
  std::uint32_t length = 0;
  std::uint32_t type = 0;
};
// Reads the kHeaderSize bytes before a payload; fails on a wrong magic or an absurd length.
Result<Header> decode_header(std::string_view bytes);

}  // namespace lumbrex::platform::i3ipc
