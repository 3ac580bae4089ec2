#include "platform/icons.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "wait.hpp"
#include "x11_fixture.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::testing {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

class Icons : public X11Test {
 protected:
  static constexpr const char* kPrefix = "data:image/png;base64,";

  static void solid_png(const fs::path& file, Rgb c) {
    fs::create_directories(file.parent_path());
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 48, 48);
    gdk_pixbuf_fill(p, (guint32(c.r) << 24) | (guint32(c.g) << 16) | (guint32(c.b) << 8) | 0xFF);
    ASSERT_TRUE(gdk_pixbuf_save(p, file.c_str(), "png", nullptr, nullptr));
    g_object_unref(p);
  }

  // Decodes a data URL; null when it is not a PNG data URL.
  static GdkPixbuf* decode(const std::string& url) {
    if (url.rfind(kPrefix, 0) != 0) return nullptr;
    gsize n = 0;
    guchar* png = g_base64_decode(url.c_str() + std::strlen(kPrefix), &n);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    GdkPixbuf* out = nullptr;
    if (gdk_pixbuf_loader_write(loader, png, n, nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr))
      out = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
    g_object_unref(loader);
    g_free(png);
    return out;
  }

  static Rgb centre(GdkPixbuf* p) {
    const guchar* px = gdk_pixbuf_read_pixels(p) +
                       (gdk_pixbuf_get_height(p) / 2) * gdk_pixbuf_get_rowstride(p) +
                       (gdk_pixbuf_get_width(p) / 2) * gdk_pixbuf_get_n_channels(p);
    return {px[0], px[1], px[2]};
  }

  static bool same_pixels(GdkPixbuf* a, GdkPixbuf* b) {
    if (gdk_pixbuf_get_width(a) != gdk_pixbuf_get_width(b) ||
        gdk_pixbuf_get_height(a) != gdk_pixbuf_get_height(b) ||
        gdk_pixbuf_get_n_channels(a) != gdk_pixbuf_get_n_channels(b))
      return false;
    gsize n = gdk_pixbuf_get_byte_length(a);
    return n == gdk_pixbuf_get_byte_length(b) &&
           std::memcmp(gdk_pixbuf_read_pixels(a), gdk_pixbuf_read_pixels(b), n) == 0;
  }

  // GLib learns of new entries from its directory monitors, once the first lookup of the process
  // (an earlier test's) has read them.
  static bool glib_sees(const std::vector<std::string>& ids) {
    return wait_until([&] {
      GList* all = g_app_info_get_all();
      std::size_t seen = 0;
      for (GList* l = all; l; l = l->next) {
        const char* id = g_app_info_get_id(G_APP_INFO(l->data));
        seen += id && std::find(ids.begin(), ids.end(), id) != ids.end();
      }
      g_list_free_full(all, g_object_unref);
      return seen == ids.size();
    });
  }

  // GTK reads a theme again when its folder's time changed, to the second, as
  // gtk-update-icon-cache changes it when a package installs an icon. An earlier test may have
  // had the theme read within this very second: the time moves on by one second from where it is.
  static void touch_theme(const fs::path& theme) {
    fs::last_write_time(theme, fs::last_write_time(theme) + std::chrono::seconds(1));
  }

  static fs::path program(const std::string& name) {
    fs::path p = home().home() / "bin" / name;
    fs::create_directories(p.parent_path());
    fs::copy_file(testwin_path(), p, fs::copy_options::overwrite_existing);
    return p;
  }
};

TEST_F(Icons, TheDesktopEntryOfAProgramGivesItsIcon) {
  const fs::path tool = program("lumbrex-icon-tool");
  const fs::path share = home().data_home();
  solid_png(share / "icons/hicolor/48x48/apps/lumbrex-icon-tool.png", {200, 30, 40});
  fs::create_directories(share / "applications");
  std::ofstream(share / "applications/lumbrex-icon-tool.desktop")
      << "[Desktop Entry]\nType=Application\nName=Icon tool\nExec=" << tool.string()
      << " --title tool\nIcon=lumbrex-icon-tool\n";
  touch_theme(share / "icons/hicolor");
  ASSERT_TRUE(glib_sees({"lumbrex-icon-tool.desktop"})) << "GLib never saw the new desktop entry";

  auto url = platform::icon_data_url_main(tool.string());
  ASSERT_TRUE(url.has_value());
  GdkPixbuf* icon = decode(*url);
  ASSERT_NE(icon, nullptr) << "not a PNG data URL";
  EXPECT_EQ(centre(icon), (Rgb{200, 30, 40}));
  g_object_unref(icon);
  // The command asks the main thread for the same from a worker.
  EXPECT_EQ(off_main([&] { return platform::get_icon(tool.string()); }), url);
}

// An interpreter or a wrapper starts many programs: the app id (a Wayland app_id or an X class)
// tells whose icon a window wants, by the entry's name or the StartupWMClass it declares, before
// the executable does.
TEST_F(Icons, TheAppIdNamesTheEntryBeforeTheExecutableDoes) {
  const fs::path shared = program("lumbrex-shared-runner");
  const fs::path other = program("lumbrex-other-runner");
  const fs::path share = home().data_home();
  const struct {
    const fs::path& exec;
    const char* entry;
    const char* extra;
    const char* icon;
    Rgb colour;
  } entries[] = {
      {shared, "lumbrex-shared-runner", "", "lumbrex-runner-own", {10, 200, 10}},
      {other, "org.example.LumbrexViewer", "", "lumbrex-viewer", {10, 10, 220}},
      {other, "lumbrex-classy", "StartupWMClass=LumbrexClassy\n", "lumbrex-classy", {230, 200, 0}},
  };
  fs::create_directories(share / "applications");
  for (const auto& e : entries) {
    // By file: the icon theme was read by an earlier test, and looks again only every few seconds.
    const fs::path png = share / "lumbrex-icons" / (std::string(e.icon) + ".png");
    solid_png(png, e.colour);
    std::ofstream(share / "applications" / (std::string(e.entry) + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=" << e.entry << "\nExec=" << e.exec.string()
        << "\nIcon=" << png.string() << "\n"
        << e.extra;
  }
  ASSERT_TRUE(glib_sees({"org.example.LumbrexViewer.desktop", "lumbrex-classy.desktop",
                         "lumbrex-shared-runner.desktop"}))
      << "GLib never saw the new desktop entries";
  const struct {
    std::string path;
    const char* app_id;
    Rgb want;
  } cases[] = {
      {shared.string(), "org.example.LumbrexViewer", {10, 10, 220}},  // the entry's own name
      {"", "org.example.LumbrexViewer", {10, 10, 220}},               // no path from /proc
      {shared.string(), "lumbrexclassy", {230, 200, 0}},              // StartupWMClass
      {shared.string(), "NoSuchApp", {10, 200, 10}},                  // the executable's entry
      {shared.string(), "", {10, 200, 10}},
  };
  for (const auto& c : cases) {
    auto url = platform::icon_data_url_main(c.path, c.app_id);
    ASSERT_TRUE(url.has_value()) << c.app_id;
    GdkPixbuf* icon = decode(*url);
    ASSERT_NE(icon, nullptr) << c.app_id;
    EXPECT_EQ(centre(icon), c.want) << "path=" << c.path << " app_id=" << c.app_id;
    g_object_unref(icon);
  }
  EXPECT_EQ(off_main([&] { return platform::get_icon("", "org.example.LumbrexViewer"); }),
            platform::icon_data_url_main("", "org.example.LumbrexViewer"));
}

TEST_F(Icons, AProgramWithoutEntryGetsTheGenericIconAndNothingGetsNone) {
  auto url = platform::icon_data_url_main(program("lumbrex-no-entry").string());
  ASSERT_TRUE(url.has_value());
  GdkPixbuf* icon = decode(*url);
  ASSERT_NE(icon, nullptr) << "not a PNG data URL";
  GdkPixbuf* generic = gtk_icon_theme_load_icon(
      gtk_icon_theme_get_default(), "application-x-executable", 64, GtkIconLookupFlags{}, nullptr);
  ASSERT_NE(generic, nullptr) << "the theme has no generic executable icon";
  EXPECT_TRUE(same_pixels(icon, generic));
  g_object_unref(generic);
  g_object_unref(icon);

  EXPECT_EQ(platform::icon_data_url_main(""), std::nullopt);
  EXPECT_EQ(platform::icon_data_url_main((home().home() / "no such program").string()),
            std::nullopt);
  EXPECT_EQ(platform::get_icon(""), std::nullopt);
}

}  // namespace
}  // namespace lumbrex::testing
