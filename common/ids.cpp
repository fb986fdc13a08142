// Identifiers: random UUID version 4, from the system's random bytes taken a page at a time.
#include "common/ids.h"

#include <pthread.h>
#include <sys/random.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace tavlen {

namespace {

// libuuid asks the system for its random bytes, and for its process and user ids, six calls for
// every id; opening a book whose new codex entries get their sections makes tens of thousands of
// ids. The bytes are taken a page at a time instead, per thread.
struct RandomPool {
  unsigned char bytes[4096];
  std::size_t used = sizeof bytes;
};

thread_local RandomPool pool;

// A child process must not hand out the ids its parent has handed out already.
void empty_pool_after_fork() { pool.used = sizeof pool.bytes; }

// Sixteen random bytes, or false when the system gives none.
bool random_bytes(unsigned char* out) {
  static const int registered = pthread_atfork(nullptr, nullptr, &empty_pool_after_fork);
  (void)registered;
  if (pool.used + 16 > sizeof pool.bytes) {
    std::size_t got = 0;
    while (got < sizeof pool.bytes) {
      const ssize_t n = ::getrandom(pool.bytes + got, sizeof pool.bytes - got, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    pool.used = 0;
  }
  std::memcpy(out, pool.bytes + pool.used, 16);
  pool.used += 16;
  return true;
}

}  // namespace

std::string new_uuid() {
  uuid_t id;
  if (random_bytes(id)) {
    id[6] = static_cast<unsigned char>((id[6] & 0x0F) | 0x40);  // version 4
    id[8] = static_cast<unsigned char>((id[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  } else {
    uuid_generate_random(id);
  }
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

}  // namespace tavlen
