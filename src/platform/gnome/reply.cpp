#include "platform/gnome/reply.hpp"

#include <cstdint>

#include "platform/failure_texts.hpp"
#include "util/i18n.hpp"

namespace lumbrex::platform::gnome {
namespace {

std::string text_of(GVariant* dict, const char* key) {
  const char* s = nullptr;
  if (!g_variant_lookup(dict, key, "&s", &s) || !s) return "";
  return s;
}

std::optional<std::int32_t> int_of(GVariant* dict, const char* key) {
  gint32 v = 0;
  if (!g_variant_lookup(dict, key, "i", &v)) return std::nullopt;
  return v;
}

bool flag_of(GVariant* dict, const char* key) {
  gboolean v = FALSE;
  return g_variant_lookup(dict, key, "b", &v) && v;
}

std::optional<Rect> rect_of(GVariant* dict, const char* x, const char* y, const char* w,
                            const char* h) {
  auto rx = int_of(dict, x), ry = int_of(dict, y), rw = int_of(dict, w), rh = int_of(dict, h);
  if (!rx || !ry || !rw || !rh) return std::nullopt;
  return Rect{*rx, *ry, *rw, *rh};
}

bool is_dicts(GVariant* reply) {
  return reply && g_variant_is_of_type(reply, G_VARIANT_TYPE("(aa{sv})"));
}

}  // namespace

std::optional<std::int64_t> hwnd_of(std::uint64_t shell_id) {
  if (shell_id > static_cast<std::uint64_t>(INT64_MAX - kShellIdBase)) return std::nullopt;
  return kShellIdBase + static_cast<std::int64_t>(shell_id);
}

std::optional<std::uint64_t> shell_id_of(std::int64_t hwnd) {
  if (hwnd < kShellIdBase) return std::nullopt;
  return static_cast<std::uint64_t>(hwnd - kShellIdBase);
}

Result<ShellWindow> window_from(GVariant* dict) {
  if (!dict || !g_variant_is_of_type(dict, G_VARIANT_TYPE_VARDICT))
    return fail("a window record is no a{sv}");
  guint64 id = 0;
  if (!g_variant_lookup(dict, "id", "t", &id)) return fail("a window record has no id");
  auto frame = rect_of(dict, "x", "y", "width", "height");
  if (!frame) return fail("window " + std::to_string(id) + " has no frame");
  auto hwnd = hwnd_of(id);
  if (!hwnd) return fail("window id " + std::to_string(id) + " is out of range");
  ShellWindow w;
  w.id = *hwnd;
  w.frame = *frame;
  w.title = text_of(dict, "title");
  w.wm_class = text_of(dict, "wm_class");
  w.app_id = text_of(dict, "app_id");
  if (w.app_id.empty()) w.app_id = text_of(dict, "sandboxed_app_id");
  if (auto pid = int_of(dict, "pid"); pid && *pid > 0) w.pid = static_cast<std::uint32_t>(*pid);
  w.minimized = flag_of(dict, "minimized");
  w.on_active_workspace =
      flag_of(dict, "on_active_workspace") || flag_of(dict, "on_all_workspaces");
  w.window_type = text_of(dict, "window_type");
  w.kept_above_or_below = flag_of(dict, "kept_above") || flag_of(dict, "kept_below");
  w.xwayland = flag_of(dict, "xwayland");
  guint32 xid = 0;
  if (g_variant_lookup(dict, "xid", "u", &xid)) w.xid = xid;
  return w;
}

Result<std::vector<ShellWindow>> windows_from(GVariant* reply) {
  if (!is_dicts(reply)) return fail("the window list is no (aa{sv})");
  std::vector<ShellWindow> out;
  GVariant* list = g_variant_get_child_value(reply, 0);
  const gsize n = g_variant_n_children(list);
  for (gsize i = 0; i < n; ++i) {
    GVariant* dict = g_variant_get_child_value(list, i);
    if (auto w = window_from(dict)) out.push_back(std::move(*w));
    g_variant_unref(dict);
  }
  g_variant_unref(list);
  return out;
}

Result<std::vector<ScreenInfo>> screens_from(GVariant* reply) {
  if (!is_dicts(reply)) return fail("the work areas are no (aa{sv})");
  std::vector<ScreenInfo> out;
  std::optional<std::uint32_t> primary;
  GVariant* list = g_variant_get_child_value(reply, 0);
  const gsize n = g_variant_n_children(list);
  for (gsize i = 0; i < n; ++i) {
    GVariant* dict = g_variant_get_child_value(list, i);
    auto frame = rect_of(dict, "x", "y", "width", "height");
    auto work = rect_of(dict, "work_x", "work_y", "work_width", "work_height");
    auto index = int_of(dict, "index");
    if (frame && work && index && frame->w > 0 && frame->h > 0) {
      const auto id = static_cast<std::uint32_t>(*index);
      out.push_back(screen_info(id, Box{frame->x, frame->y, frame->w, frame->h},
                                Box{work->x, work->y, work->w, work->h}));
      if (flag_of(dict, "primary") && !primary) primary = id;
    }
    g_variant_unref(dict);
  }
  g_variant_unref(list);
  return primary_first(std::move(out), primary);
}

SeenWindow seen_of(const ShellWindow& w) {
  return {.hwnd = w.id,
          .x_id = w.xid,
          .title = w.title,
          .pid = w.pid,
          .app_id = !w.app_id.empty() ? w.app_id : w.wm_class,
          .frame = w.frame,
          .on_current_desktop = w.on_active_workspace,
          .minimised = w.minimized,
          .kept_above_or_below = w.kept_above_or_below,
          .normal_type = w.window_type == "normal" || w.window_type == "dialog" ||
                         w.window_type == "modal_dialog"};
}

namespace {
constexpr const char* kNoSuchWindow = "io.github.lumbrex.Shell.Error.NoSuchWindow";
}  // namespace

std::string refusal_text(const std::string& error_name, const std::string& message,
                         const std::string& gone_text) {
  if (error_name == kNoSuchWindow) return gone_text;
  std::string why = message.empty() ? error_name : message;
  return not_controllable(why);
}

std::string close_refusal_text(const std::string& error_name, bool away) {
  return away || error_name == kNoSuchWindow ? _(kWindowNotFound) : _(kCloseFailed);
}

}  // namespace lumbrex::platform::gnome
