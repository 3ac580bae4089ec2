#include "platform/i3ipc/commands.hpp"

#include <nlohmann/json.hpp>

#include "platform/i3ipc/fields.hpp"

namespace lumbrex::platform::i3ipc {
namespace {

std::string criteria(std::int64_t con_id) { return "[con_id=" + std::to_string(con_id) + "] "; }
std::string n(int v) { return std::to_string(v); }
std::string frame_of(const Rect& f) {
  return "resize set " + n(f.w) + " px " + n(f.h) + " px, move absolute position " + n(f.x) +
         " px " + n(f.y) + " px";
}

}  // namespace

std::string place_command(std::int64_t con_id, const Rect& f) {
  return criteria(con_id) + "floating enable, " + frame_of(f);
}

std::string frame_command(std::int64_t con_id, const Rect& f) {
  return criteria(con_id) + frame_of(f);
}

std::string resize_command(std::int64_t con_id, int w, int h) {
  return criteria(con_id) + "resize set " + n(w) + " px " + n(h) + " px";
}

std::string bar_command(std::int64_t con_id, const Rect& f) {
  return criteria(con_id) + "floating enable, sticky enable, border none, " + frame_of(f);
}

std::string activate_command(std::int64_t con_id, bool in_scratchpad) {
  return criteria(con_id) + (in_scratchpad ? "scratchpad show, focus" : "focus");
}

std::string minimize_command(std::int64_t con_id) { return criteria(con_id) + "move scratchpad"; }

std::string close_command(std::int64_t con_id) { return criteria(con_id) + "kill"; }

std::string tile_command(std::int64_t con_id) { return criteria(con_id) + "floating disable"; }

std::string gaps_command(int delta) {
  return "gaps top all " + std::string(delta < 0 ? "minus " : "plus ") +
         n(delta < 0 ? -delta : delta);
}

std::string joined(const std::vector<std::string>& commands) {
  std::string out;
  for (const std::string& c : commands) out += (out.empty() ? "" : "; ") + c;
  return out;
}

Outcome outcome_of(const nlohmann::json& reply) {
  const auto& j = reply;
  if (!j.is_array()) return {false, "not a command reply"};
  for (const auto& r : j) {
    if (!r.is_object()) return {false, "not a command reply"};
    if (!flag(r, "success")) {
      std::string e = text(r, "error");
      return {false, e.empty() ? "command failed" : e};
    }
  }
  return {true, ""};
}

}  // namespace lumbrex::platform::i3ipc
