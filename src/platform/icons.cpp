#include "platform/icons.hpp"

#include <gio/gdesktopappinfo.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/entry_match.hpp"
#include "runtime/main_thread.hpp"

namespace lumbrex::platform {
namespace {

constexpr int kIconSize = 64;  // pages draw it at 14 to 18 points; this stays sharp at 3x

IconThemeLoader g_loader = nullptr;  // set once by the shell, on the main thread

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
struct GUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
template <class T>
using GPtr = std::unique_ptr<T, GUnref>;

std::optional<std::filesystem::path> resolved(const char* program) {
  if (!program || !*program) return std::nullopt;
  std::unique_ptr<gchar, GFree> found(g_find_program_in_path(program));
  if (!found) return std::nullopt;
  std::error_code ec;
  auto real = std::filesystem::canonical(found.get(), ec);
  if (ec) return std::nullopt;
  return real;
}

GIcon* icon_of(GAppInfo* info) {
  GIcon* i = info ? g_app_info_get_icon(info) : nullptr;
  return i ? G_ICON(g_object_ref(i)) : nullptr;
}

// The icon of the desktop entry the program names by its app id (its entry's name, or the
// StartupWMClass it declares), else of the first entry that starts this very file: an
// interpreter, a wrapper or a sandbox starts many programs, and only the app id tells them apart.
GIcon* desktop_icon(const std::optional<std::filesystem::path>& program,
                    const std::string& app_id) {
  for (const std::string& id : entry_ids_for(app_id)) {
    GPtr<GDesktopAppInfo> named(g_desktop_app_info_new(id.c_str()));
    if (GIcon* icon = icon_of(G_APP_INFO(named.get()))) return icon;
  }
  GList* all = g_app_info_get_all();
  GIcon* by_class = nullptr;
  GIcon* by_program = nullptr;
  for (GList* l = all; l && !by_class; l = l->next) {
    auto* info = G_APP_INFO(l->data);
    if (!G_IS_DESKTOP_APP_INFO(info)) continue;
    const char* wm_class = g_desktop_app_info_get_startup_wm_class(G_DESKTOP_APP_INFO(info));
    if (wm_class && names_class(wm_class, app_id)) {
      by_class = icon_of(info);
    } else if (program && !by_program) {
      auto exe = resolved(g_app_info_get_executable(info));
      if (exe && *exe == *program) by_program = icon_of(info);
    }
  }
  g_list_free_full(all, g_object_unref);
  if (by_class) {
    if (by_program) g_object_unref(by_program);
    return by_class;
  }
  return by_program;
}

GdkPixbuf* load(GIcon* icon) { return icon ? g_loader(icon, kIconSize) : nullptr; }

}  // namespace

void set_icon_theme_loader(IconThemeLoader loader) { g_loader = loader; }

std::optional<std::string> icon_data_url_main(const std::string& path, const std::string& app_id) {
  if (!g_loader) return std::nullopt;
  std::optional<std::filesystem::path> real;
  if (!path.empty()) {
    std::error_code ec;
    real = std::filesystem::canonical(path, ec);
    if (ec) real.reset();
  }
  if (!real && app_id.empty()) return std::nullopt;

  GPtr<GIcon> app(desktop_icon(real, app_id));
  GPtr<GdkPixbuf> pixbuf(load(app.get()));
  if (!pixbuf) {
    const char* generic[] = {"application-x-executable", "application-x-generic", nullptr};
    GPtr<GIcon> fallback(g_themed_icon_new_from_names(const_cast<char**>(generic), -1));
    pixbuf.reset(load(fallback.get()));
  }
  if (!pixbuf) return std::nullopt;

  gchar* png = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &png, &size, "png", nullptr, nullptr))
    return std::nullopt;
  std::unique_ptr<gchar, GFree> png_owner(png);
  if (size == 0) return std::nullopt;
  std::unique_ptr<gchar, GFree> b64(g_base64_encode(reinterpret_cast<const guchar*>(png), size));
  return std::string("data:image/png;base64,") + b64.get();
}

std::optional<std::string> get_icon(const std::string& path, const std::string& app_id) {
  if (path.empty() && app_id.empty()) return std::nullopt;
  return runtime::run_on_main_blocking<std::optional<std::string>>(
             [path, app_id] { return icon_data_url_main(path, app_id); })
      .value_or(std::nullopt);
}

}  // namespace lumbrex::platform
