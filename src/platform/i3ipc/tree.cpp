#include "platform/i3ipc/tree.hpp"

#include <algorithm>
#include <unordered_map>

#include "platform/i3ipc/fields.hpp"
#include "platform/i3ipc/reply.hpp"

namespace lumbrex::platform::i3ipc {
namespace {

using Json = nlohmann::json;

// The children in the focus order i3 keeps (focused first); those it does not list after them.
std::vector<const Json*> in_focus_order(const Json& node, const char* key) {
  std::vector<const Json*> out;
  for (const Json& c : list(node, key)) out.push_back(&c);
  std::unordered_map<std::int64_t, std::size_t> rank;
  const Json& focus = list(node, "focus");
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
  return app != n.end() && !app->is_null() && list(n, "nodes").empty() &&
         list(n, "floating_nodes").empty();
}

// Containers nest two JSON levels each (the object and its "nodes"): deeper than any reply the
// parser lets through, and a bound for trees built elsewhere.
constexpr int kMaxNesting = kMaxDepth / 2;

// i3 and sway name an X window's _NET_WM_WINDOW_TYPE; "unknown" is a type neither knows, which
// X11 skips too.
bool normal_type(const std::string& window_type) {
  return window_type.empty() || window_type == "normal" || window_type == "dialog" ||
         window_type == "unknown";
}

Con con_of(const Json& n, const Where& where, const std::string& type) {
  Con c;
  c.con_id = integer(n, "id").value_or(0);
  if (auto w = integer(n, "window"); w && *w > 0 && *w <= 0xffffffff)
    c.window = static_cast<std::uint32_t>(*w);
  if (auto p = integer(n, "pid"); p && *p > 0 && *p <= 0xffffffff)
    c.pid = static_cast<std::uint32_t>(*p);
  c.title = text(n, "name");
  c.app = text(n, "app_id");
  auto props = n.find("window_properties");
  if (c.app.empty() && props != n.end()) c.app = text(*props, "class");
  // i3 names the type beside the window, sway among its X properties.
  std::string window_type = text(n, "window_type");
  if (window_type.empty() && props != n.end()) window_type = text(*props, "window_type");
  c.normal_type = normal_type(window_type);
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
  c.sticky = flag(n, "sticky");
  c.border = text(n, "border");
  c.workspace = where.workspace;
  c.output = where.output;
  return c;
}

// Depth first, with a stack of its own (a tree from outside may be as deep as it likes), in the
// order a recursive walk takes: floating windows sit above the tiled ones of their workspace, so
// each node's floating children come before its tiled ones.
void collect(const Json& top, const Where& top_where, std::vector<Con>& out) {
  struct Step {
    const Json* node;
    Where where;
    int depth;
  };
  std::vector<Step> stack{{&top, top_where, 0}};
  std::vector<Step> next;
  while (!stack.empty()) {
    Step step = std::move(stack.back());
    stack.pop_back();
    const Json& n = *step.node;
    Where& where = step.where;
    const std::string type = text(n, "type");
    if (type == "output") where.output = text(n, "name");
    if (type == "workspace") {
      where.workspace = text(n, "name");
      where.scratchpad = where.workspace == "__i3_scratch";
    }
    if (type == "floating_con") where.floating = true;
    if (type != "root" && type != "output" && type != "workspace" && type != "dockarea" &&
        is_window(n)) {
      out.push_back(con_of(n, where, type));
      continue;
    }
    if (step.depth >= kMaxNesting) continue;
    next.clear();
    for (const Json* c : in_focus_order(n, "floating_nodes")) {
      Where w = where;
      w.floating = true;
      next.push_back({c, std::move(w), step.depth + 1});
    }
    for (const Json* c : in_focus_order(n, "nodes")) next.push_back({c, where, step.depth + 1});
    stack.insert(stack.end(), std::make_move_iterator(next.rbegin()),
                 std::make_move_iterator(next.rend()));
  }
}

// The workspaces in the order a recursive walk finds them, each with its output.
void find_workspaces(const Json& tree, std::vector<const Json*>& workspaces,
                     std::vector<std::string>& outputs) {
  struct Step {
    const Json* node;
    std::string output;
    int depth;
  };
  std::vector<Step> stack{{&tree, "", 0}};
  std::vector<Step> next;
  while (!stack.empty()) {
    Step step = std::move(stack.back());
    stack.pop_back();
    const std::string type = text(*step.node, "type");
    const std::string out = type == "output" ? text(*step.node, "name") : step.output;
    if (type == "workspace") {
      workspaces.push_back(step.node);
      outputs.push_back(out);
      continue;
    }
    if (step.depth >= kMaxNesting) continue;
    next.clear();
    for (const Json* c : in_focus_order(*step.node, "nodes"))
      next.push_back({c, out, step.depth + 1});
    stack.insert(stack.end(), std::make_move_iterator(next.rbegin()),
                 std::make_move_iterator(next.rend()));
  }
}

}  // namespace

std::int64_t hwnd_of(const Con& c) {
  return c.window ? std::int64_t{*c.window} : kConIdBase + c.con_id;
}

std::vector<std::string> visible_workspaces(const Json& workspaces) {
  std::vector<std::string> out;
  if (!workspaces.is_array()) return out;
  for (const Json& w : workspaces)
    if (flag(w, "visible")) out.push_back(text(w, "name"));
  return out;
}

std::vector<Con> windows_of(const Json& tree, const std::vector<std::string>& visible) {
  std::vector<Con> all;
  if (!tree.is_object()) return all;
  // Workspace by workspace, so that each knows whether it is shown.
  std::vector<const Json*> workspaces;
  std::vector<std::string> outputs;
  find_workspaces(tree, workspaces, outputs);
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

std::optional<std::uint32_t> renewed_window(const Json& event) {
  const std::string change = text(event, "change");
  if (change != "new" && change != "close") return std::nullopt;
  auto c = event.is_object() ? event.find("container") : event.end();
  if (c == event.end() || !c->is_object()) return std::nullopt;
  if (auto w = integer(*c, "window"); w && *w > 0 && *w <= 0xffffffff)
    return static_cast<std::uint32_t>(*w);
  return std::nullopt;
}

std::optional<Exclusion> kind_exclusion(const Con& c) {
  if (c.kept_above_or_below) return Exclusion::kept_above_or_below;
  if (!c.normal_type) return Exclusion::not_normal_type;
  return std::nullopt;
}

}  // namespace lumbrex::platform::i3ipc
