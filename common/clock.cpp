// Time stamps: UTC RFC 3339 text and local calendar formats.
#include "common/clock.h"

#include <ctime>

namespace tavlen {

namespace {

// Turns system_clock times into text along one path: to_tm splits a time into UTC or local
// calendar fields, and format_tm runs strftime over them. The other functions choose the zone and
// the format. strftime has no field for fractions of a second, so rfc3339_utc and local_log_stamp
// append their own. They measure the fraction from the second rounded down, as to_tm does, so it
// is not negative even before 1970.
std::tm to_tm(SystemTime when, bool local) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::floor<std::chrono::seconds>(when));
  std::tm parts{};
  if (local) {
    localtime_r(&seconds, &parts);
  } else {
    gmtime_r(&seconds, &parts);
  }
  return parts;
}

std::string format_tm(const std::tm& parts, const char* format) {
  char buffer[128];
  // strftime returns 0 when the text does not fit the buffer, and the result is then empty.
  size_t length = std::strftime(buffer, sizeof buffer, format, &parts);
  return std::string(buffer, length);
}

}  // namespace

std::string rfc3339_utc(SystemTime when) {
  auto whole = std::chrono::floor<std::chrono::seconds>(when);
  long long nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(when - whole).count();
  std::string text = format_tm(to_tm(when, false), "%Y-%m-%dT%H:%M:%S");
  if (nanos != 0) {
    char fraction[32];
    // Takes the shortest form that loses nothing: 120000000 ns gives .120, 120500000 gives .120500
    // and 1 gives .000000001.
    if (nanos % 1000000 == 0) {
      std::snprintf(fraction, sizeof fraction, ".%03lld", nanos / 1000000);
    } else if (nanos % 1000 == 0) {
      std::snprintf(fraction, sizeof fraction, ".%06lld", nanos / 1000);
    } else {
      std::snprintf(fraction, sizeof fraction, ".%09lld", nanos);
    }
    text += fraction;
  }
  return text + "+00:00";
}

std::string now_rfc3339() { return rfc3339_utc(std::chrono::system_clock::now()); }

std::string local_format(SystemTime when, const char* format) {
  return format_tm(to_tm(when, true), format);
}

std::string utc_format(SystemTime when, const char* format) {
  return format_tm(to_tm(when, false), format);
}

std::string utc_stamp_now() { return utc_format(std::chrono::system_clock::now(), "%Y-%m-%dT%H:%M:%SZ"); }

std::string local_date_today() {
  return local_format(std::chrono::system_clock::now(), "%Y-%m-%d");
}

std::string local_backup_stamp() {
  return local_format(std::chrono::system_clock::now(), "%Y-%m-%d_%H-%M-%S");
}

std::string local_log_stamp(SystemTime when) {
  auto whole = std::chrono::floor<std::chrono::seconds>(when);
  // The cast drops what is below a millisecond, so 999.9 ms reads .999 and does not carry into the
  // next second.
  long long millis = std::chrono::duration_cast<std::chrono::milliseconds>(when - whole).count();
  char fraction[32];
  std::snprintf(fraction, sizeof fraction, ".%03lld", millis);
  return local_format(when, "%Y-%m-%d %H:%M:%S") + fraction;
}

}  // namespace tavlen
