// A page's bridge message, as untrusted text: parsed into a request, then its arguments decoded
// the way the commands decode them. A decoder either gives the value the page sent or refuses
// with ArgError (which becomes the error reply); anything else thrown, a refusal of a good value,
// or a reply the JSON writer cannot send is a fault.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "check.hpp"
#include "commands/args.hpp"
#include "shell/request.hpp"

namespace {

using lumbrex::commands::ArgError;
using lumbrex::commands::Args;
using nlohmann::json;

// The keys the commands read.
constexpr std::string_view kKeys[] = {"hwnd", "target",  "keep",    "items", "align",
                                      "data", "level",   "mode",    "msg",   "path",
                                      "url",  "enabled", "sizeMode"};

// Every reply goes back to the page as JSON, so it must be writable as JSON.
bool sendable(const json& value) {
  try {
    (void)value.dump();
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

bool fits_i64(const json& v) {
  return v.is_number_integer() &&
         (!v.is_number_unsigned() || v.get<std::uint64_t>() <= std::uint64_t{INT64_MAX});
}

// Runs one decoder; it must succeed exactly when the page's value is of the right kind, and a
// refusal must carry the text the page is shown.
template <class Decode>
void expect(const std::string& command, std::string_view key, bool good, Decode&& decode) {
  bool accepted = false;
  try {
    decode();
    accepted = true;
  } catch (const ArgError& e) {
    const std::string prefix =
        "invalid args `" + std::string(key) + "` for command `" + command + "`: ";
    FUZZ_CHECK(std::string_view(e.what()).starts_with(prefix));
    FUZZ_CHECK(sendable(e.what()));
  }
  FUZZ_CHECK(accepted == good);
}

void decode_key(const Args& args, const json& sent_args, const std::string& command,
                std::string_view key) {
  const json* v = nullptr;
  if (sent_args.is_object())
    if (auto it = sent_args.find(key); it != sent_args.end()) v = &*it;

  expect(command, key, v && fits_i64(*v), [&] {
    const std::int64_t n = args.integer(key);
    FUZZ_CHECK(v->is_number_unsigned() ? v->get<std::uint64_t>() == std::uint64_t(n)
                                       : v->get<std::int64_t>() == n);
  });
  // Each decoder runs before the value is looked at: when it refuses, there may be none.
  expect(command, key, v && v->is_string(), [&] {
    const std::string text = args.text(key);
    FUZZ_CHECK(text == *v);
  });
  expect(command, key, v && v->is_boolean(), [&] {
    const bool flag = args.boolean(key);
    FUZZ_CHECK(flag == *v);
  });

  bool all_i64 = v && v->is_array(), all_objects = all_i64;
  if (all_i64)
    for (const json& item : *v) {
      all_i64 = all_i64 && fits_i64(item);
      all_objects = all_objects && item.is_object();
    }
  expect(command, key, all_i64, [&] {
    const auto numbers = args.integers(key);
    FUZZ_CHECK(numbers.size() == v->size());
    FUZZ_CHECK(sendable(json(numbers)));
  });
  expect(command, key, all_objects, [&] {
    const json items = args.objects(key);
    FUZZ_CHECK(items == *v);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto request = lumbrex::shell::parse_bridge_request(text);
  if (!request.ok()) {
    FUZZ_CHECK(sendable(request.error()));
    return 0;
  }
  FUZZ_CHECK(request->kind.size() + request->name.size() <= size);
  FUZZ_CHECK(sendable(request->kind) && sendable(request->name));
  FUZZ_CHECK(!request->args.is_null() && sendable(request->args));

  const Args args(request->name, request->args);
  for (std::string_view key : kKeys) decode_key(args, request->args, request->name, key);
  return 0;
}
