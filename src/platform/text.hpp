#pragma once
// Window and process names as they come from X properties and /proc: arbitrary bytes in a few
// encodings, turned into valid UTF-8 (the JSON writer refuses anything else).
#include <string>
#include <string_view>

namespace lumbrex::platform {

// ISO 8859-1 bytes (the STRING type) to UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

// Invalid sequences become U+FFFD; valid text comes back unchanged.
std::string valid_utf8(std::string_view bytes);

// Text properties end at the first NUL, the way C clients write them.
std::string_view until_nul(std::string_view bytes);

// True when the text is empty or made only of Unicode white space.
bool is_blank(std::string_view utf8);

}  // namespace lumbrex::platform
