// The update service's answer: which signed answers are read and which are refused, and how
// versions compare. The key pair is made here, for this test only.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/update_check.h"
#include "common/digest.h"

namespace commands = tavlen::app::commands;

namespace {

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

struct KeyPair {
  // Every KeyPair makes a fresh key, so two of them in one test never accept each other's
  // signatures. The unique_ptr frees it with EVP_PKEY_free.
  Pkey key{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free};

  std::string public_key() const {
    unsigned char raw[32];
    // Passed in as the room in the buffer and set to the length written, 32 bytes for an Ed25519
    // public key.
    std::size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(key.get(), raw, &size);
    return tavlen::base64_encode(std::string(reinterpret_cast<char*>(raw), size));
  }
  std::string sign(const std::string& message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest has to be null, and the message must be signed
    // whole in one EVP_DigestSign call rather than piece by piece.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
    // An Ed25519 signature is 64 bytes long, so the buffer fits exactly.
    unsigned char signature[64];
    std::size_t size = sizeof signature;
    EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    return tavlen::base64_encode(std::string(reinterpret_cast<char*>(signature), size));
  }
  // The lines, signed, with the signature line after them.
  std::string answer(const std::string& lines) const { return lines + "signature: " + sign(lines) + "\n"; }
};

}  // namespace

TEST(UpdateCheck, OnlyAWellSignedWholeAnswerIsRead) {
  const KeyPair service, stranger;
  const std::string good = "version: 1.4.0\npage: https://example.org/download\n";
  const std::string signed_good = service.answer(good);
  struct Case {
    const char* name;
    std::string answer;
    std::string expected;  // "version page", or the error
  };
  // Answers with a wrong version or page are signed properly, so that they pass the signature
  // check and fail on their content. The signature covers the lines before it and must be the last
  // line: text after it makes the answer count as unsigned, while a missing final line break does
  // no harm. "version: 1.4.0" is 14 characters, so substr(14) keeps the rest with its old
  // signature. The padding alone fills kMaxAnswerBytes, which puts the whole answer over the
  // limit.
  const std::vector<Case> cases = {
      {"signed", signed_good, "1.4.0 https://example.org/download"},
      {"no line break at the end", signed_good.substr(0, signed_good.size() - 1), "1.4.0 https://example.org/download"},
      {"further lines ignored", service.answer("channel: stable\n" + good + "notes: faster\n"),
       "1.4.0 https://example.org/download"},
      {"unsigned", good, "The update service's answer is not signed."},
      {"signed by another key", stranger.answer(good), "The update service's answer has a bad signature."},
      {"version changed after signing", "version: 9.4.0" + signed_good.substr(14),
       "The update service's answer has a bad signature."},
      {"a line added after the signature", signed_good + "version: 9.0.0\n", "The update service's answer is not signed."},
      {"signature not Base64", good + "signature: !!!\n", "The update service's answer has a bad signature."},
      {"no version", service.answer("page: https://example.org/\n"), "The update service's answer has no valid version."},
      {"a version of words", service.answer("version: latest\npage: https://example.org/\n"),
       "The update service's answer has no valid version."},
      {"version twice", service.answer("version: 1.0\nversion: 2.0\npage: https://example.org/\n"),
       "The update service's answer names version twice."},
      {"a plain http page", service.answer("version: 1.4.0\npage: http://example.org/\n"),
       "The update service's answer has no valid download page."},
      {"a page with a space", service.answer("version: 1.4.0\npage: https://example.org/a b\n"),
       "The update service's answer has no valid download page."},
      {"far too long", service.answer(good + "pad: " + std::string(commands::kMaxAnswerBytes, 'x') + "\n"),
       "The update service's answer is too long."},
  };
  for (const auto& c : cases) {
    auto release = commands::read_release(c.answer, service.public_key());
    // Success and failure are turned into one text, so a case that is wrongly accepted shows its
    // version and page in the failure message.
    EXPECT_EQ(release ? release->version + " " + release->page : release.error(), c.expected) << c.name;
  }
  // Eight Base64 characters with one pad make five bytes, where an Ed25519 key needs 32, so even
  // the well-signed answer is refused.
  EXPECT_FALSE(commands::read_release(signed_good, "c2hvcnQ="));
}

TEST(UpdateCheck, VersionsCompareNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  for (const Case& c : std::vector<Case>{{"0.1.0", "0.1.0", 0},
                                         {"0.1", "0.1.0", 0},
                                         {"0.10.0", "0.9.9", 1},
                                         {"1.0.0", "1.0.0.1", -1},
                                         {"2", "10", -1}}) {
    EXPECT_EQ(commands::compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
  }
  // A version is digits parted by single dots, with no empty part, prefix or suffix. Four parts
  // are in use above, five are refused, and so is a number of ten digits.
  for (const char* bad : {"", "1.", ".1", "1..2", "1.2.3.4.5", "v1.2", "1.2-beta", "1234567890"}) {
    EXPECT_FALSE(commands::valid_version(bad)) << bad;
  }
}

TEST(UpdateCheck, ABuildWithoutAnAddressOrAKeyChecksForNothing) {
  const KeyPair service;
  // The settings that pass come first; each refusal below changes one thing: no address, plain
  // http, or no key.
  EXPECT_TRUE(commands::update_checks_enabled({"https://u.example/update", service.public_key(), ""}));
  EXPECT_FALSE(commands::update_checks_enabled({"", service.public_key(), ""}));
  EXPECT_FALSE(commands::update_checks_enabled({"http://u.example/update", service.public_key(), ""}));
  EXPECT_FALSE(commands::update_checks_enabled({"https://u.example/update", "", ""}));
  // Without an address there is nothing to ask, so the caller gets a refusal of its own and not a
  // network error.
  auto refused = commands::check_for_updates({"", "", ""}, commands::update_http_options(), "0.1.0");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "This build checks for no updates.");
}
