#include "x11_keys.hpp"

#include <cstdlib>

namespace lumbrex::testing {

bool key_is_free(std::uint16_t modifiers, xcb_keysym_t keysym) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto* map = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
  xcb_keycode_t code = 0;
  if (map) {
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    for (int k = 0; k < count && !code; ++k)
      for (int i = 0; i < map->keysyms_per_keycode; ++i)
        if (syms[k * map->keysyms_per_keycode + i] == keysym) code = setup->min_keycode + k;
    std::free(map);
  }
  xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
  bool free = false;
  if (code) {
    xcb_generic_error_t* err =
        xcb_request_check(c, xcb_grab_key_checked(c, 0, root, modifiers, code, XCB_GRAB_MODE_ASYNC,
                                                  XCB_GRAB_MODE_ASYNC));
    free = err == nullptr;
    std::free(err);
  }
  xcb_disconnect(c);
  return free;
}

}  // namespace lumbrex::testing
