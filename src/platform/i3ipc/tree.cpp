#include "platform/i3ipc/tree.hpp"

#include <algorithm>
#include <unordered_map>

namespace lumbrex::platform::i3ipc {
namespace {

using Json = nlohmann::json;

std::string text(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::int64_t> integer(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

Rect rect_of(const Json& j, const char* key = "rect") {
  auto it = j.find(key);
  if (it == j.end() || !it->is_object()) return {};
  auto num = [&](const char* k) { return static_cast<std::int32_t>(integer(*it, k).value_or(0)); };
  return {num("x"), num("y"), num("width"), num("height")};
}

const Json& children(const Json& j, const char* key) {
  static const Json none = Json::array();
  auto it = j.find(key);
  return it != j.end() && it->is_array() ? *it : none;
}

// The children in the focus order i3 keeps (focused first); those it does not list after them.
std::vector<const Json*> in_focus_order(const Json& node, const char* key) {
  std::vector<const Json*> out;
  for (const Json& c : children(node, key)) out.push_back(&c);
  std::unordered_map<std::int64_t, std::size_t> rank;
  const Json& focus = children(node, "focus");
  for (std::size_t i = 0; i < focus.size(); ++i)
    if (focus[i].is_number_integer()) rank.emplace(focus[i].get<std::int64_t>(), i);
  auto rank_of = [&](const Json* c) {
    auto r = rank.find(integer(*c, "id").value_or(0));
    return r == rank.end() ? focus.size() : r->second;
  };
  std::stable_sort(out.begin(), out.end(),
                   [&](const Json* a, const Json* b) { return rank_of(a) < rank_of(b); });
  return out;
}

struct Where {
  std::string output, workspace;
  bool floating = false, scratchpad = false, visible = false;
};

bool is_window(const Json& n) {
  auto w = n.find("window");
  if (w != n.end() && w->is_number_integer()) return true;
  auto app = n.find("app_id");  // a native Wayland window on sway
  return app != n.end() && !app->is_null() && children(n, "nodes").empty() &&
         children(n, "floating_nodes").empty();
}

void collect(const Json& n, Where where, std::vector<Con>& out) {
  const std::string type = text(n, "type");
  if (type == "output") where.output = text(n, "name");
  if (type == "workspace") {
    where.workspace = text(n, "name");
    where.scratchpad = where.workspace == "__i3_scratch";
  }
  if (type == "floating_con") where.floating = true;
  if (type != "root" && type != "output" && type != "workspace" && type != "dockarea" &&
      is_window(n)) {
    Con c;
    c.con_id = integer(n, "id").value_or(0);
    if (auto w = integer(n, "window"); w && *w > 0 && *w <= 0xffffffff)
      c.window = static_cast<std::uint32_t>(*w);
    if (auto p = integer(n, "pid"); p && *p > 0 && *p <= 0xffffffff)
      c.pid = static_cast<std::uint32_t>(*p);
    c.title = text(n, "name");
    c.app = text(n, "app_id");
    if (c.app.empty())
      if (auto props = n.find("window_properties"); props != n.end() && props->is_object())
        c.app = text(*props, "class");
    c.frame = rect_of(n);
    // i3 counts the title bar into the container's rect (the window sits below it, inside);
    // sway draws it above the rect. The visible frame has it either way.
    const Rect deco = rect_of(n, "deco_rect"), inner = rect_of(n, "window_rect");
    if (deco.h > 0 && inner.y < deco.h) {
      c.frame.y -= deco.h;
      c.frame.h += deco.h;
    }
    c.asked = rect_of(n, "geometry");
    // i3 floats a window inside a floating_con; sway marks the window itself.
    c.floating = where.floating || type == "floating_con";
    c.scratchpad = where.scratchpad;
    c.visible = where.visible && !where.scratchpad;
    if (auto s = n.find("sticky"); s != n.end() && s->is_boolean()) c.sticky = s->get<bool>();
    c.border = text(n, "border");
    c.workspace = where.workspace;
    c.output = where.output;
    out.push_back(std::move(c));
    return;
  }
  // Floating windows sit above the tiled ones of their workspace.
  for (const Json* c : in_focus_order(n, "floating_nodes")) {
    Where w = where;
    w.floating = true;
    collect(*c, w, out);
  }
  for (const Json* c : in_focus_order(n, "nodes")) collect(*c, where, out);
}

}  // namespace

std::int64_t hwnd_of(const Con& c) {
  return c.window ? std::int64_t{*c.window} : kConIdBase + c.con_id;
}

std::vector<std::string> visible_workspaces(const Json& workspaces) {
  std::vector<std::string> out;
  if (!workspaces.is_array()) return out;
  for (const Json& w : workspaces)
    if (w.is_object() && w.value("visible", false)) out.push_back(text(w, "name"));
  return out;
}

std::vector<Con> windows_of(const Json& tree, const std::vector<std::string>& visible) {
  std::vector<Con> all;
  if (!tree.is_object()) return all;
  // Workspace by workspace, so that each knows whether it is shown.
  std::vector<const Json*> workspaces;
  std::vector<std::string> outputs;
  auto find_workspaces = [&](auto&& self, const Json& n, const std::string& output) -> void {
    const std::string type = text(n, "type");
    const std::string out = type == "output" ? text(n, "name") : output;
    if (type == "workspace") {
      workspaces.push_back(&n);
      outputs.push_back(out);
      return;
    }
    for (const Json* c : in_focus_order(n, "nodes")) self(self, *c, out);
  };
  find_workspaces(find_workspaces, tree, "");
  std::vector<Con> shown, hidden;
  for (std::size_t i = 0; i < workspaces.size(); ++i) {
    Where w;
    w.output = outputs[i];
    const std::string name = text(*workspaces[i], "name");
    w.visible = std::find(visible.begin(), visible.end(), name) != visible.end();
    collect(*workspaces[i], w, w.visible ? shown : hidden);
  }
  // The scratchpad's windows go last, after other hidden workspaces'.
  std::stable_partition(hidden.begin(), hidden.end(), [](const Con& c) { return !c.scratchpad; });
  shown.insert(shown.end(), hidden.begin(), hidden.end());
  return shown;
}

const Con* find_con(const std::vector<Con>& windows, std::int64_t hwnd) {
  for (const Con& c : windows)
    if (hwnd_of(c) == hwnd) return &c;
  return nullptr;
}

}  // namespace lumbrex::platform::i3ipc
