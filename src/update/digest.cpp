#include "update/digest.hpp"

#include <glib.h>

#include <stdexcept>

namespace lumbrex::update {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  // Only an exhausted process fails here; the command turns the exception into its error.
  if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
}

void Sha256::add(std::string_view bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size());
}

std::string Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx_.get(), digest, &length);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kDigits[digest[i] >> 4]);
    out.push_back(kDigits[digest[i] & 0xF]);
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 sha;
  sha.add(bytes);
  return sha.hex();
}

bool digest_matches(std::string_view computed, std::string_view announced) {
  auto space = [](char c) { return g_ascii_isspace(c); };
  while (!announced.empty() && space(announced.front())) announced.remove_prefix(1);
  while (!announced.empty() && space(announced.back())) announced.remove_suffix(1);
  if (announced.size() != computed.size()) return false;
  return g_ascii_strncasecmp(announced.data(), computed.data(), computed.size()) == 0;
}

}  // namespace lumbrex::update
