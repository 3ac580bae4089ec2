// Property replies as another client may have shaped them: any type, any format, any bytes.
// The input gives the reply's header fields and then its value; the reply is laid out the way
// xcb hands one over (the 32-byte header, then the value padded to whole 32-bit units). The
// readers, the text decoders and the geometry built on the values (a dock's reservation, the
// work area, a window's frame from its extents) must take all of it.
//
// Input: format (1 byte), type (4), value_len (4); the root's width and height, a monitor's x, y,
// width and height, a client's x, y, width, height and border (2 bytes each, as X has them);
// then the value bytes.
#include <glib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "platform/frame_math.hpp"
#include "platform/screen_geometry.hpp"
#include "platform/text.hpp"
#include "platform/x11/connection.hpp"

namespace {

namespace platform = lumbrex::platform;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
  template <class T>
  T take() {
    T v{};
    const std::size_t n = std::min(sizeof v, left_);
    std::memcpy(&v, p_, n);
    p_ += n, left_ -= n;
    return v;
  }
  std::string_view rest() const { return {reinterpret_cast<const char*>(p_), left_}; }

 private:
  const std::uint8_t* p_;
  std::size_t left_;
};

// A reply as xcb would allocate it. value_len is the server's count of format-sized units; xcb
// does not check it against the reply's length, so the fake keeps it within the bytes present,
// as a server does (it is the server's word, not another client's).
class FakeReply {
 public:
  FakeReply(std::uint8_t format, xcb_atom_t type, std::uint32_t value_len, std::string_view value)
      : words_(8 + (value.size() + 3) / 4) {
    xcb_get_property_reply_t header{};
    header.response_type = XCB_GET_PROPERTY;
    header.format = format;
    header.type = type;
    header.length = static_cast<std::uint32_t>((value.size() + 3) / 4);
    const std::uint32_t unit = format / 8;
    header.value_len = unit ? std::min<std::uint64_t>(value_len, value.size() / unit) : value_len;
    std::memcpy(words_.data(), &header, sizeof header);
    std::memcpy(words_.data() + 8, value.data(), value.size());
  }
  const xcb_get_property_reply_t* get() const {
    return reinterpret_cast<const xcb_get_property_reply_t*>(words_.data());
  }

 private:
  static_assert(sizeof(xcb_get_property_reply_t) == 32);
  std::vector<std::uint32_t> words_;
};

bool valid_text(const std::string& s) {
  if (!g_utf8_validate_len(s.data(), s.size(), nullptr)) return false;
  try {
    (void)nlohmann::json(s).dump();  // what every title and name goes through
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

// The decoders a window's name and class go through.
void check_text(std::string_view bytes) {
  const std::string_view head = platform::until_nul(bytes);
  FUZZ_CHECK(head.find('\0') == std::string_view::npos);
  FUZZ_CHECK(bytes.substr(0, head.size()) == head);

  const std::string fixed = platform::valid_utf8(head);
  FUZZ_CHECK(valid_text(fixed));
  if (g_utf8_validate_len(head.data(), head.size(), nullptr)) FUZZ_CHECK(fixed == head);

  const std::string latin = platform::latin1_to_utf8(head);
  FUZZ_CHECK(valid_text(latin));
  const auto high = std::count_if(head.begin(), head.end(), [](char c) { return c & 0x80; });
  FUZZ_CHECK(latin.size() == head.size() + static_cast<std::size_t>(high));

  (void)platform::is_blank(fixed);
  (void)platform::is_blank(latin);
  (void)platform::is_blank(bytes);  // never handed invalid text, but must not misread it
}

// Empty, or within the monitor.
bool inside(const platform::Box& b, const platform::Box& monitor) {
  if (b.w < 0 || b.h < 0) return false;
  if (b.w == 0 || b.h == 0) return true;
  return b.x >= monitor.x && b.y >= monitor.y && b.x + b.w <= monitor.x + monitor.w &&
         b.y + b.h <= monitor.y + monitor.h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const auto format = in.take<std::uint8_t>();
  const auto type = in.take<std::uint32_t>();
  const auto value_len = in.take<std::uint32_t>();
  // Sizes as the server reports them: 16-bit.
  const int root_w = in.take<std::uint16_t>(), root_h = in.take<std::uint16_t>();
  const platform::Box monitor{in.take<std::int16_t>(), in.take<std::int16_t>(),
                              in.take<std::uint16_t>(), in.take<std::uint16_t>()};
  const std::int64_t x = in.take<std::int16_t>(), y = in.take<std::int16_t>();
  const std::int64_t width = in.take<std::uint16_t>(), height = in.take<std::uint16_t>();
  const std::int64_t border = in.take<std::uint16_t>();
  const FakeReply reply(format, type, value_len, in.rest());
  const xcb_get_property_reply_t* r = reply.get();

  const bool present = type != XCB_ATOM_NONE;
  const auto values = platform::values32(r);
  FUZZ_CHECK(values.size() == (present && format == 32 ? r->value_len : 0));
  const auto first = platform::first32(r);
  FUZZ_CHECK(first.has_value() == !values.empty());
  if (first) FUZZ_CHECK(*first == values.front());

  const auto bytes = platform::bytes8(r);
  FUZZ_CHECK(bytes.has_value() == (present && format == 8));
  if (bytes) {
    FUZZ_CHECK(bytes->size() == r->value_len);
    check_text(*bytes);
    // WM_CLASS: "instance\0class\0".
    if (auto nul = bytes->find('\0'); nul != std::string::npos)
      check_text(std::string_view(*bytes).substr(nul + 1));
  }

  // A dock's reservation, and the work area it leaves on the monitor.
  if (auto strut = platform::strut_from(values, root_w, root_h)) {
    FUZZ_CHECK(values.size() >= 4);
    const platform::Strut struts[] = {*strut};
    FUZZ_CHECK(inside(platform::work_area(monitor, struts, root_w, root_h), monitor));
  }
  // _NET_WORKAREA, which any client may set on the root, with or without docks beside it.
  if (values.size() >= 4) {
    const platform::Box workarea{platform::cardinal(values[0]), platform::cardinal(values[1]),
                                 platform::cardinal(values[2]), platform::cardinal(values[3])};
    FUZZ_CHECK(inside(platform::work_area(monitor, {}, workarea, root_w, root_h), monitor));
    if (auto strut = platform::strut_from(values, root_w, root_h)) {
      const platform::Strut struts[] = {*strut};
      FUZZ_CHECK(inside(platform::work_area(monitor, struts, workarea, root_w, root_h), monitor));
    }
  }
  // _NET_FRAME_EXTENTS around a client: the frame holds the client and its border.
  const auto extents = platform::extents_from(values);
  const platform::Rect frame = platform::frame_rect(x, y, width, height, border, extents);
  FUZZ_CHECK(frame.w >= 0 && frame.h >= 0);
  FUZZ_CHECK(frame.x <= x - border && frame.y <= y - border);
  FUZZ_CHECK(std::int64_t{frame.x} + frame.w >= x + width + border);
  FUZZ_CHECK(std::int64_t{frame.y} + frame.h >= y + height + border);
  // _GTK_FRAME_EXTENTS inside it: the visible frame lies within the outer one and is never empty
  // where the outer one is not.
  platform::FrameEdges edges{extents, extents, static_cast<int>(border)};
  const platform::Rect seen = platform::visible_frame(x, y, width, height, edges);
  FUZZ_CHECK(seen.x >= frame.x && seen.y >= frame.y);
  FUZZ_CHECK(std::int64_t{seen.x} + seen.w <= std::int64_t{frame.x} + frame.w);
  FUZZ_CHECK(std::int64_t{seen.y} + seen.h <= std::int64_t{frame.y} + frame.h);
  FUZZ_CHECK(seen.w > 0 || frame.w <= 0);
  FUZZ_CHECK(seen.h > 0 || frame.h <= 0);
  return 0;
}
