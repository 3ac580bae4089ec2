#pragma once
// Fields of an i3 IPC reply, each read only when it has the kind asked for: a field of another
// kind, or a node that is no object, reads as absent. nlohmann's own value() throws on a field of
// the wrong kind, which a peer must not be able to cause. Pure.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/types.hpp"

namespace lumbrex::platform::i3ipc {

std::string text(const nlohmann::json& j, const char* key);
std::optional<std::int64_t> integer(const nlohmann::json& j, const char* key);
bool flag(const nlohmann::json& j, const char* key);
// The rectangle under key ("rect", "geometry", ...); zero where a part is missing.
Rect rect_of(const nlohmann::json& j, const char* key = "rect");
// The array under key; an empty one when there is none.
const nlohmann::json& list(const nlohmann::json& j, const char* key);

}  // namespace lumbrex::platform::i3ipc
