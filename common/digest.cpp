// SHA-256 and Base64 over OpenSSL's libcrypto.
#include "common/digest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace tavlen {

namespace {

// Hashing and Base64 both go through OpenSSL's EVP functions. A string is hashed in one call, a
// file in pieces by init, update and final in that order, and both digests end in to_hex. The
// Base64 pair wraps block functions that work on groups of 3 bytes and 4 characters, so the code
// around them sizes the buffers, drops white space and takes off the padding.
std::string to_hex(const unsigned char* bytes, unsigned length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    text.push_back(digits[bytes[i] >> 4]);
    text.push_back(digits[bytes[i] & 15]);
  }
  return text;
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return to_hex(digest, length);
}

Result<std::string> sha256_file_hex(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return err("Could not read the file " + path + ".");
  DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
  char buffer[65536];
  // The last read usually comes up short and fails, yet gcount() bytes of it still have to be
  // hashed.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(in.gcount()));
  }
  // Reaching the end sets only eofbit and failbit; badbit marks a read error, which must not yield
  // the digest of a partial file.
  if (in.bad()) return err("Could not read the file " + path + ".");
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  return to_hex(digest, length);
}

std::string base64_encode(std::string_view bytes) {
  // Each started group of 3 bytes takes 4 characters: 4 bytes give 4 * (6 / 3) = 8. The NUL that
  // EVP_EncodeBlock adds lands on the string's own terminator.
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(written));
  return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '+' || c == '/' || c == '=';
    if (!valid) return std::nullopt;
    clean.push_back(c);
  }
  if (clean.size() % 4 != 0) return std::nullopt;
  // Empty or all-blank text is valid and decodes to no bytes, unlike the nullopt of a refusal.
  if (clean.empty()) return std::string();
  std::string bytes(clean.size() / 4 * 3, '\0');
  int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                reinterpret_cast<const unsigned char*>(clean.data()),
                                static_cast<int>(clean.size()));
  if (written < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes: "TQ==" gives written = 3, and the two "=" leave
  // 1 byte.
  size_t padding = 0;
  if (clean.back() == '=') ++padding;
  if (clean.size() > 1 && clean[clean.size() - 2] == '=') ++padding;
  bytes.resize(static_cast<size_t>(written) - padding);
  return bytes;
}

}  // namespace tavlen
