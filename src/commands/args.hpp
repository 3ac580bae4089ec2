#pragma once
// Decoding a command's named arguments, with the texts the pages see when one is wrong.
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrex::commands {

// Thrown by Args and caught by the dispatcher, which turns it into the error reply; it never
// leaves the commands module.
struct ArgError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Args {
 public:
  Args(std::string_view command, const nlohmann::json& object) : command_(command), obj_(object) {}

  std::int64_t integer(std::string_view key) const;
  std::string text(std::string_view key) const;
  // A text the caller may leave out; "" then.
  std::string optional_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::vector<std::int64_t> integers(std::string_view key) const;
  // An array of objects, handed on undecoded for the module that owns their fields.
  nlohmann::json objects(std::string_view key) const;
  // A map of whole numbers under these names, in their order; none when the caller left it out
  // or sent null.
  std::optional<std::vector<std::int64_t>> optional_numbers(
      std::string_view key, std::initializer_list<std::string_view> names) const;
  // Fails the command with this description of the key's value.
  [[noreturn]] void reject(std::string_view key, const std::string& description) const;

 private:
  const nlohmann::json& get(std::string_view key) const;

  std::string_view command_;
  const nlohmann::json& obj_;
};

// "invalid args `KEY` for command `NAME`: DESCRIPTION"
std::string arg_error_text(std::string_view command, std::string_view key,
                           std::string_view description);

// "invalid type: floating point `1.5`, expected i64" and its kin.
std::string describe_mismatch(const nlohmann::json& value, std::string_view expected);

// The integer inside value, or a description of why it is not a 64-bit whole number.
bool to_i64(const nlohmann::json& value, std::int64_t& out, std::string& why);

}  // namespace lumbrex::commands
