#include "platform/icons.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <cstring>
#include <filesystem>
#include <fstream>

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

  auto url = platform::icon_data_url_main(tool.string());
  ASSERT_TRUE(url.has_value());
  GdkPixbuf* icon = decode(*url);
  ASSERT_NE(icon, nullptr) << "not a PNG data URL";
  EXPECT_EQ(centre(icon), (Rgb{200, 30, 40}));
  g_object_unref(icon);
  // The command asks the main thread for the same from a worker.
  EXPECT_EQ(off_main([&] { return platform::get_icon(tool.string()); }), url);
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
