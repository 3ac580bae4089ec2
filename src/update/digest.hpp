#pragma once
// SHA-256 of a package, fed piece by piece as it arrives, and the comparison with the digest
// that the update service announced.
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

namespace lumbrex::update {

class Sha256 {
 public:
  Sha256();
  void add(std::string_view bytes);
  // 64 lower-case hexadecimal digits. Ends this digest; add no more afterwards.
  std::string hex();

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

// The digest of bytes in one call.
std::string sha256_hex(std::string_view bytes);

// Whether the announced digest (white space around it ignored, letters in either case) is the
// computed one.
bool digest_matches(std::string_view computed, std::string_view announced);

}  // namespace lumbrex::update
