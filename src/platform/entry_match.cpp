#include "platform/entry_match.hpp"

#include <algorithm>
#include <cctype>

namespace lumbrex::platform {
namespace {

constexpr std::size_t kMaxId = 255;

// Letters, digits and the separators entry names use: anything else (a path, a space) is not
// looked up at all.
bool plausible(std::string_view id) {
  if (id.empty() || id.size() > kMaxId || id.front() == '.' || id.front() == '-') return false;
  return std::all_of(id.begin(), id.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == '_';
  });
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::vector<std::string> entry_ids_for(std::string_view app_id) {
  if (!plausible(app_id)) return {};
  std::vector<std::string> ids{std::string(app_id) + ".desktop"};
  if (std::string low = lower(app_id) + ".desktop"; low != ids.front()) ids.push_back(low);
  return ids;
}

bool names_class(std::string_view startup_wm_class, std::string_view app_id) {
  return !app_id.empty() && lower(startup_wm_class) == lower(app_id);
}

}  // namespace lumbrex::platform
