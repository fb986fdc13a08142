// The beta-reader hand-off against a real HTTPS server on 127.0.0.1 whose certificate comes from an
// authority the test makes (and trusts through the CA file of the HTTP options): what the request
// carries, how every kind of reply reads, the size limit, redirects, an unknown authority and a
// server that stops reading; then the command through tavlen-cmd on the build's own address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "binder/root_folders.h"
#include "common/json.h"
#include "common/tests/local_http_server.h"
#include "export/world_share.h"
#include "testing/cmd_session.h"

#ifndef TAVLEN_SERVICE_URL
// Runs uploads, fetches and the share command, mostly against a small TLS server inside the test
// process. Pki makes an authority and a server certificate and writes the authority to a file for
// the client. TlsServer handles one connection at a time on its own thread, notes the request and
// sends the reply last set with answer(). A test therefore sets the reply, makes the call, and
// then reads seen() to check what arrived. The last tests do without the server and drive the
// share through an AppState or a command session.
#define TAVLEN_SERVICE_URL ""
#endif

namespace fs = std::filesystem;
namespace share = tavlen::exports::world_share;
using tavlen::Json;

namespace {

// ---- A certificate authority and the server certificates it signs -------------------------------

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// The function returns void because ASSERT_NE can only leave such a function. A failure leaves
// this helper alone: issue() carries on, with the test already marked as failed.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  ASSERT_NE(ext, nullptr);
  // The certificate takes a copy of the extension, added at the end because of the -1, so the
  // original is still ours to free.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Owns a key and its certificate. The unique_ptr members make it movable but not copyable, which
// is why others take it by reference.
struct Issued {
  Key key{nullptr, EVP_PKEY_free};
  Cert cert{nullptr, X509_free};
};

// A certificate for `name`, signed by `issuer` (itself when none), for an authority or a server.
Issued issue(const char* name, const Issued* issuer, bool authority) {
  Issued out;
  out.key.reset(EVP_EC_gen("P-256"));
  out.cert.reset(X509_new());
  X509* cert = out.cert.get();
  // The stored number is one less than the version, so 2 means X.509 version 3, the one that
  // allows extensions.
  X509_set_version(cert, 2);
  // Shared by all calls, so no two certificates of a run carry the same serial number. It is
  // atomic, so calls from several threads would not clash either.
  static std::atomic<long> serial{1};
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
  // Valid from an hour ago until a day from now, so a clock that is slightly off does not make the
  // certificate invalid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, out.key.get());
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  // Without an issuer the certificate signs itself and its issuer name is its own subject. The
  // subject must therefore be filled in before this point.
  X509* signer = issuer ? issuer->cert.get() : cert;
  X509_set_issuer_name(cert, X509_get_subject_name(signer));
  if (authority) {
    add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert, signer, NID_basic_constraints, "CA:FALSE");
    // The client connects to a numeric address, and that is checked against an IP entry among the
    // alternative names, not a DNS one.
    add_extension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1");
  }
  // The signature covers everything set above, so this has to stay the last step; a later change
  // to the certificate would make it invalid.
  X509_sign(cert, issuer ? issuer->key.get() : out.key.get(), EVP_sha256());
  return out;
}

// ---- The server ---------------------------------------------------------------------------------

struct Seen {
  std::string request_line;
  std::map<std::string, std::string> headers;  // names in lower case
  // Counts the bytes after the head. The body itself is not kept.
  std::size_t body_size = 0;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string extra_headers;  // whole lines, each ending in CRLF
};

// One thread owns the connections, while the test's thread calls answer() and seen(). The
// constructor returns with the port known and the socket listening, so a client can connect at
// once.
class TlsServer {
 public:
  // `stall`: read the request's head and then nothing more, until the client gives up.
  TlsServer(const Issued& identity, bool stall = false) : stall_(stall) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, identity.cert.get());
    SSL_CTX_use_PrivateKey(ctx_, identity.key.get());
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system for a free one. getsockname
    // below then tells which port it chose.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listener_, 8);
    // Started last, because the thread uses the context and the listening socket that the lines
    // above set up.
    thread_ = std::thread([this] { serve(); });
  }
  ~TlsServer() {
    // The order matters: the flag lets the loops end, the join waits for the thread, and only then
    // are the socket and the context it uses released.
    stop_ = true;
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(ctx_);
  }

  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // The reply stays in force for later requests until another one is set.
  void answer(Reply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }
  // Returns a copy made under the lock, so the caller can look through it while the thread adds
  // more.
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  // Waits in steps of 50 ms so that a stop is noticed soon even when nobody connects. False means
  // the server is stopping.
  bool wait_readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void serve() {
    while (wait_readable(listener_)) {
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      // A client that rejects the certificate breaks off the handshake, so handle() is not called
      // and nothing is recorded. The tests with an unknown authority rely on that.
      if (SSL_accept(ssl) == 1) handle(ssl, fd);
      SSL_free(ssl);
      ::close(fd);
    }
  }

  void handle(SSL* ssl, int fd) {
    std::string data;
    char buffer[65536];
    std::size_t head_end;
    // The head may arrive in several pieces, so reading goes on until the blank line is found.
    // What was read beyond it is already part of the body.
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) return;
      data.append(buffer, static_cast<std::size_t>(n));
    }
    Seen seen;
    std::string head = data.substr(0, head_end);
    std::size_t line_end = head.find("\r\n");
    seen.request_line = head.substr(0, line_end);
    // Here `at` stands on the line break before a header, and at + 2 is where the header starts.
    // The last header has no line break after it, since the head was cut before the blank line;
    // then `next` is npos, the rest is taken and the loop ends.
    for (std::size_t at = line_end; at != std::string::npos && at < head.size();) {
      std::size_t next = head.find("\r\n", at + 2);
      std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      if (auto colon = line.find(':'); colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The value starts at the first character after the colon that is not a space. A name that
        // comes twice keeps its last value.
        seen.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
      }
      at = next;
    }
    if (stall_) {
      // Holds the connection without reading until the client closes it.
      while (!stop_) {
        // Asks only whether the client has closed its side. Nothing is taken from the socket, so
        // the client's unsent data stays stuck.
        pollfd p{fd, POLLRDHUP, 0};
        if (::poll(&p, 1, 50) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) break;
      }
      return;
    }
    // A request without this header, such as a plain GET, counts as having no body.
    const std::size_t length = std::stoul(seen.headers.count("content-length") ? seen.headers["content-length"] : "0");
    // The 4 is the length of the blank line's two line breaks. If the 7 bytes of "PK-docx" came
    // along with the head, this gives 7 and the loop below does not run.
    std::size_t have = data.size() - head_end - 4;
    while (have < length) {
      int n = SSL_read(ssl, buffer, sizeof buffer);
      // A client that goes away in the middle of its body is not recorded and gets no reply.
      if (n <= 0) return;
      have += static_cast<std::size_t>(n);
    }
    seen.body_size = have;
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      // Recorded before the reply is sent, so once the client's call has returned with that reply,
      // seen() is sure to include the request.
      seen_.push_back(seen);
      reply = reply_;
    }
    // The connection is closed after one reply, and the header says so. The extra headers bring
    // their own line ends, so the single line break after them makes the blank line before the
    // body.
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Reply\r\nContent-Length: " +
                      std::to_string(reply.body.size()) + "\r\nConnection: close\r\n" + reply.extra_headers + "\r\n" +
                      reply.body;
    SSL_write(ssl, out.data(), static_cast<int>(out.size()));
    SSL_shutdown(ssl);
  }

  SSL_CTX* ctx_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  bool stall_ = false;
  // Set by the destructor and read by the thread without the mutex, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Guards reply_ and seen_, which both threads touch.
  std::mutex mutex_;
  Reply reply_;
  std::vector<Seen> seen_;
};

// An authority, its file, and a server certificate it signed.
struct Pki {
  // The order of these members matters, since later ones are built from earlier ones: the server
  // certificate needs the authority, and the file's path needs the folder.
  fs::path folder = fs::temp_directory_path() / ("tavlen-world-share-" + std::to_string(::getpid()));
  Issued authority = issue("Test Authority", nullptr, true);
  Issued server = issue("127.0.0.1", &authority, false);
  fs::path ca_file = folder / "ca.pem";

  Pki() {
    fs::create_directories(folder);
    FILE* out = std::fopen(ca_file.c_str(), "w");
    // Just the authority's certificate goes into the file. Its private key stays in memory, as a
    // client needs only the certificate to check a signature.
    PEM_write_X509(out, authority.cert.get());
    std::fclose(out);
  }
  ~Pki() { fs::remove_all(folder); }

  tavlen::HttpOptions options() const {
    // Starts from the upload's own options and changes nothing but the authority file, so its
    // limits and redirect rules are the ones under test.
    tavlen::HttpOptions options = share::upload_options();
    options.ca_file = ca_file.string();
    return options;
  }
};

share::Endpoint endpoint_of(const TlsServer& server) { return {server.base(), server.base() + "/world"}; }

// Expected both for a copy over the limit, which is not sent, and for a 413 from the service.
const std::string kTooBig = "The book is too big to share (15 MB at most). Leave out pictures, or share part of it.";
const std::string kUnreachable = "Couldn't reach Tavlen World. Check the internet connection and try again.";

TEST(WorldShare, TitlesArePercentEncodedByte_by_byte) {
  // The encoding works on bytes, so a letter of two bytes in UTF-8 becomes two codes: C3 A9 gives
  // %C3%A9. The marks ! ' ( ) * - . _ ~ stay as they are.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a: b&c", "a%3A%20b%26c"},
      {"\xc3\xa9", "%C3%A9"},
      {"It's here!", "It's%20here!"},
      {"(A)*-._~z9", "(A)*-._~z9"},
      {"a/b?c\n", "a%2Fb%3Fc%0A"},
  };
  for (const auto& [title, header] : cases) EXPECT_EQ(share::x_title(title), header) << title;
}

TEST(WorldShare, UploadSendsTheCopyAndReadsEveryKindOfReply) {
  Pki pki;
  TlsServer server(pki.server);
  const auto endpoint = endpoint_of(server);
  const std::string page = endpoint.community + "/b/42";
  struct Case {
    const char* name;
    Reply reply;
    std::string expected;  // the page's address, or the message
  };
  // A share succeeds only with "ok" as a real true and an address below the community's, so the
  // string "true" fails even with status 201. For failures the service's own words win, trimmed
  // and shortened: to the first sentence if there is one, otherwise to 200 characters and an
  // ellipsis. Without such words the status picks the message.
  std::vector<Case> cases = {
      {"taken", {200, R"({"ok": true, "url": ")" + page + R"("})", ""}, page},
      {"a foreign address", {200, R"({"ok": true, "url": "https://elsewhere.example/world/b/1"})", ""},
       "Tavlen World didn't take the book (error 200). Try again in a moment."},
      {"ok not true", {201, R"({"ok": "true", "url": ")" + page + R"("})", ""},
       "Tavlen World didn't take the book (error 201). Try again in a moment."},
      {"the service's own words", {500, R"({"error": "  Down for repairs.  "})", ""}, "Down for repairs."},
      {"too big in text", {413, "Request Entity Too Large", ""}, kTooBig},
      {"too many, no words", {429, R"({"error": ""})", ""}, "Too many books shared from here in the last hour. Try again later."},
      {"a redirect", {302, "", "Location: " + endpoint.base + "/elsewhere\r\n"},
       "Tavlen World didn't take the book (error 302). Try again in a moment."},
      {"the page in its normal form", {200, R"({"ok": true, "url": ")" + endpoint.community + R"(/b/x/../42"})", ""}, page},
      {"a long error", {500, R"({"error": "Down. )" + std::string(50'000, 'x') + R"("})", ""}, "Down."},
      {"a long error without a stop", {500, R"({"error": ")" + std::string(50'000, 'x') + R"("})", ""},
       std::string(200, 'x') + "\u2026"},
  };
  // Reply addresses that are not the community's pages, each refused as a reply not taken.
  const std::string host_port = endpoint.base.substr(std::string("https://").size());
  // Among them are control characters and spaces, another scheme, a host that merely begins with
  // the right one, a user part before the @, and paths that climb out through "..", its encoded
  // forms or backslashes. "/worldwide" shows that the path must match as a whole segment. The
  // doubled backslashes are for the JSON: "\\n" here is an escape there and becomes a real line
  // break once parsed.
  for (const std::string& bad : std::vector<std::string>{
           page + "\\njavascript:alert(1)", page + " x", page + "\\t", page + "\\u0000", "\\u00a0" + page,
           "http://" + host_port + "/world/b/1", "https://" + host_port + ".evil.example/world/b/1",
           "https://" + host_port + "@evil.example/world/b/1", "https://user@" + host_port + "/world/b/1",
           endpoint.community + "/", endpoint.community + "/../b/1", endpoint.base + "/worldwide/b/1",
           endpoint.community + "/b\\\\..\\\\..\\\\..\\\\x", endpoint.community + "/%2e%2e/x", endpoint.community + "/b/%2E%2e/%2e./y",
           endpoint.community + "/.%2E/x",
           "javascript:alert(1)//" + host_port + "/world/b/1"}) {
    cases.push_back({"a foreign reply address", {200, R"({"ok": true, "url": ")" + bad + R"("})", ""},
                     "Tavlen World didn't take the book (error 200). Try again in a moment."});
  }
  std::size_t requests = 0;
  for (const auto& c : cases) {
    server.answer(c.reply);
    auto answer = share::upload("PK-docx", "a: b&c", endpoint, pki.options());
    // Success and failure are folded into one string, so an address where a message is expected
    // also shows up as a mismatch.
    EXPECT_EQ(answer ? *answer : answer.error(), c.expected) << c.name;
    // The redirect in the table points back to this same server, so following it would make the
    // count grow by two.
    EXPECT_EQ(server.seen().size(), ++requests) << c.name << ": one request, no redirect followed";
  }
  const Seen first = server.seen().front();
  EXPECT_EQ(first.request_line, "POST /world/handoff HTTP/1.1");
  EXPECT_EQ(first.headers.at("content-type"), "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  EXPECT_EQ(first.headers.at("x-title"), "a%3A%20b%26c");
  // The seven bytes of "PK-docx".
  EXPECT_EQ(first.body_size, 7u);
  // Headers that an HTTP client may add by itself; the upload must go out without them.
  for (const char* absent : {"accept", "expect", "cookie", "authorization", "user-agent", "referer"}) {
    EXPECT_EQ(first.headers.count(absent), 0u) << absent;
  }

  server.answer({200, R"({"ok": true, "url": ")" + page + R"("})", ""});
  // A title of nothing but blanks is replaced, so the header is never sent empty here.
  ASSERT_TRUE(share::upload("x", " \t ", endpoint, pki.options()));
  EXPECT_EQ(server.seen().back().headers.at("x-title"), "Untitled");
}

TEST(WorldShare, TheLimitIsFifteenMebibytesAndNothingLargerIsSent) {
  Pki pki;
  TlsServer server(pki.server);
  const auto endpoint = endpoint_of(server);
  server.answer({200, R"({"ok": true, "url": ")" + endpoint.community + R"(/b/1"})", ""});
  // Exactly the limit still goes through. One byte more is turned down before a connection is
  // made, which the unchanged request count shows.
  std::string copy(share::kMaxUploadBytes, 'x');
  ASSERT_TRUE(share::upload(copy, "Big", endpoint, pki.options()));
  ASSERT_EQ(server.seen().size(), 1u);
  EXPECT_EQ(server.seen()[0].body_size, share::kMaxUploadBytes);
  copy += 'x';
  auto refused = share::upload(copy, "Big", endpoint, pki.options());
  EXPECT_EQ(refused ? *refused : refused.error(), kTooBig);
  EXPECT_EQ(server.seen().size(), 1u);
}

// The shared client over TLS, with this file's authority: a secure address never goes on to a
// plain one, and a certificate that cannot be verified is told as such.
TEST(SecureFetches, RefuseARedirectToHttpAndTellAnUnverifiedCertificate) {
  Pki pki;
  TlsServer server(pki.server);
  tavlen::testing::LocalServer plain([](int fd, const std::string&) {
    tavlen::testing::send_all(fd, tavlen::testing::reply("200 OK", "Content-Length: 2\r\n", "hi"));
  });
  tavlen::HttpOptions options = pki.options();
  // Both settings are loosened on purpose. With plain http allowed and five redirects permitted,
  // the refusal can come only from the rule against leaving https.
  options.https_only = false;
  options.max_redirects = 5;
  server.answer({302, "", "Location: " + plain.url("/page") + "\r\n"});
  auto redirected = tavlen::http_get(server.base() + "/page", options);
  ASSERT_FALSE(redirected);
  EXPECT_EQ(redirected.error(), "The address redirected to a place that is not an https:// address.");
  EXPECT_EQ(server.seen().size(), 1u);
  EXPECT_EQ(plain.last_request(), "") << "nothing was asked over plain http";

  Issued stranger_authority = issue("Stranger", nullptr, true);
  TlsServer stranger(issue("127.0.0.1", &stranger_authority, false));
  // Starts as another value than the expected one, so the check below proves that the call has set
  // it.
  tavlen::HttpFailure kind = tavlen::HttpFailure::other;
  auto unverified = tavlen::http_get(stranger.base() + "/page", options, &kind);
  ASSERT_FALSE(unverified);
  EXPECT_EQ(kind, tavlen::HttpFailure::certificate) << unverified.error();
}

TEST(WorldShare, ConnectionsThatFail) {
  Pki pki;
  // A server whose certificate comes from an authority the client does not know.
  Issued stranger_authority = issue("Stranger", nullptr, true);
  // The certificate is correct in itself, with the right address and valid dates. Just its
  // authority is missing from the client's file.
  TlsServer stranger(issue("127.0.0.1", &stranger_authority, false));
  auto unknown = share::upload("x", "T", endpoint_of(stranger), pki.options());
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().rfind("Couldn't send the book to Tavlen World: ", 0), 0u) << unknown.error();
  // The refusal came during the handshake, so not even the request's head arrived.
  EXPECT_TRUE(stranger.seen().empty());

  // Plain http is refused before anything is sent.
  auto plain = share::upload("x", "T", {"http://127.0.0.1:9", "http://127.0.0.1:9/world"}, pki.options());
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().rfind("Couldn't send the book to Tavlen World: ", 0), 0u) << plain.error();

  // Nobody listening.
  int port;
  {
    TlsServer gone(pki.server);
    // The port is the text after the last colon. When the block ends the server is destroyed and
    // its socket closed, which leaves a port that was just in use and now has no listener.
    port = std::stoi(gone.base().substr(gone.base().rfind(':') + 1));
  }
  const std::string closed = "https://127.0.0.1:" + std::to_string(port);
  auto nobody = share::upload("x", "T", {closed, closed + "/world"}, pki.options());
  EXPECT_EQ(nobody ? *nobody : nobody.error(), kUnreachable);

  // A server that takes the head of the request and then stops reading: the stall limit strikes.
  TlsServer stalled(pki.server, true);
  tavlen::HttpOptions options = pki.options();
  // Shortened so the test waits about two seconds for the stall.
  options.stall_timeout = std::chrono::seconds(2);
  // A small body could fit into the socket buffers although nobody reads it. The largest one
  // allowed keeps the client waiting to send.
  auto stuck = share::upload(std::string(share::kMaxUploadBytes, 'x'), "T", endpoint_of(stalled), options);
  EXPECT_EQ(stuck ? *stuck : stuck.error(), kUnreachable);
}

// ---- The command -------------------------------------------------------------------------------

TEST(WorldShare, ABuildWithoutAnAddressSaysSoAfterTheFormat) {
  auto state = tavlen::project::AppState::create(tavlen::project::Services{});
  ASSERT_TRUE(state) << state.error();
  tavlen::compile::CompileRequest request;
  request.format = tavlen::compile::ExportFormat::epub;
  // No project is open and both the writers and the endpoint are empty. The two calls differ in
  // the format alone, so the first answer shows that the format is checked before the address.
  auto refused = share::share_with_beta_readers(**state, request, {}, {}, share::upload_options());
  EXPECT_EQ(refused ? *refused : refused.error(), "Only a Word file can be shared with beta readers.");
  request.format = tavlen::compile::ExportFormat::docx;
  auto missing = share::share_with_beta_readers(**state, request, {}, {}, share::upload_options());
  EXPECT_EQ(missing ? *missing : missing.error(), "Sharing with beta readers isn't available in this build.");
}

// A writer that throws while the reader's copy is made: the answer is a failed share with the
// failure's text, not a command that broke.
TEST(WorldShare, AFailureWhileTheCopyIsMadeIsAFailedShare) {
  const fs::path folder = fs::temp_directory_path() / ("tavlen-share-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  auto state = tavlen::project::AppState::create(tavlen::project::Services{});
  ASSERT_TRUE(state) << state.error();
  auto opened = tavlen::project::Database::open(folder / "book.tavlen", tavlen::project::Services{});
  ASSERT_TRUE(opened) << opened.error();
  (**state).db = std::move(*opened);
  (**state).project_path = folder / "book.tavlen";
  // The chapter inserted below needs the draft folder's id as its parent, so the folders must
  // exist first.
  auto roots = tavlen::binder::seed_system_folders((**state).db);
  ASSERT_TRUE(roots) << roots.error();
  // The book needs a document with text in it; with nothing to export, the share would end before
  // it reached the writer.
  const std::string insert =
      "INSERT INTO documents (id, parent_id, name, content, doc_type, position, created_at, updated_at) VALUES "
      "('c1', '" + roots->draft_id + "', 'One', "
      "'{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\",\"content\":[{\"type\":\"text\",\"text\":\"Hi.\"}]}]}', "
      "'chapter', 0, '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z')";
  ASSERT_TRUE((**state).db.exec(insert.c_str()));
  tavlen::compile::ExportWriters writers;
  // Throws instead of returning an error, which is the other way a writer can fail.
  writers.docx = [](const tavlen::compile::WriterInput&) -> tavlen::Result<std::vector<tavlen::compile::ExportWarning>> {
    throw std::runtime_error("the writer broke");
  };
  tavlen::compile::CompileRequest request;
  request.format = tavlen::compile::ExportFormat::docx;
  request.metadata.title = "Readers";
  // The endpoint is filled in to get past the check for a missing address. The writer fails before
  // anything could be sent there.
  auto failed = share::share_with_beta_readers(**state, request, writers, {"https://service.test", "https://service.test/world"},
                                               share::upload_options());
  EXPECT_EQ(failed ? *failed : failed.error(), "Sharing failed: the writer broke");
  // Lets go of the state, and with it the open database, before the folder holding its file is
  // deleted.
  state->reset();
  fs::remove_all(folder);
}

struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  // Runs while the arguments for the second base are made: the sandbox already exists and the
  // session does not. The temporary folder is thus in the environment before the session is given
  // the sandbox.
  static tavlen::testing::CmdSandbox& with_temp(tavlen::testing::CmdSandbox& box) {
    fs::create_directories(box.root / "tmp");
    box.extra_environment.push_back("TMPDIR=" + (box.root / "tmp").string());
    return box;
  }
  Cmd() : CmdSandbox("world-share"), CmdSession(with_temp(*this)) {}
};

std::vector<std::string> temporary_left(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    // Subfolders are searched too, and matching folders count as well as files.
    if (entry.path().filename().string().rfind("tavlen-beta-readers-", 0) == 0) names.push_back(entry.path().filename());
  }
  return names;
}

TEST(WorldShare, TheCommandOnTheBuildsAddress) {
  Cmd cmd;
  Json book = cmd.ok("create_project", {{"name", "Readers"}, {"parentDir", cmd.books}});
  Json chapter = cmd.ok("create_document", {{"parentId", book["draftId"]}, {"name", "One"}, {"docType", "chapter"}, {"position", 0}});
  cmd.ok("update_document_content",
         {{"id", chapter["id"]}, {"content", R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Hello."}]}]})"}});
  Json request = {{"format", "docx"}, {"target", "generic"}, {"output_path", ""}, {"metadata", {{"title", "Readers"}}}};

  Json epub = request;
  epub["format"] = "epub";
  EXPECT_EQ(cmd.error("share_with_beta_readers", {{"request", epub}}), "Only a Word file can be shared with beta readers.");
  // The build decides which branch runs. Without an address the command can say only that sharing
  // is not available.
  if (std::string(TAVLEN_SERVICE_URL).empty()) {
    EXPECT_EQ(cmd.error("share_with_beta_readers", {{"request", request}}),
              "Sharing with beta readers isn't available in this build.");
  } else {
    // The build's address lies under ".test", which never resolves.
    EXPECT_EQ(cmd.error("share_with_beta_readers", {{"request", request}}), kUnreachable);
    Json nothing = request;
    // An empty list means that no document is included, unlike a missing one. Getting this message
    // instead of the unreachable one shows that the copy is made before any connection is tried.
    nothing["include_ids"] = Json::array();
    EXPECT_EQ(cmd.error("share_with_beta_readers", {{"request", nothing}}),
              "There is nothing to export: no document of the book is included.");
  }
  // None of the failed shares above may leave its temporary copy behind.
  EXPECT_EQ(temporary_left(cmd.root / "tmp"), std::vector<std::string>{});
}

}  // namespace
