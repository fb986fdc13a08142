// Time stamps: stored UTC RFC 3339 text, and the local dates and times that key statistics and name backups.
#pragma once

#include <chrono>
#include <string>

namespace tavlen {

using SystemTime = std::chrono::system_clock::time_point;

// UTC in RFC 3339 with the offset "+00:00" and a fraction of 3, 6 or 9 digits (the fewest that
// show every non-zero digit of the nanoseconds; none when they are zero).
std::string rfc3339_utc(SystemTime when);
std::string now_rfc3339();

// Local time formatted with strftime-style fields ("%Y-%m-%d", "%Y-%m-%d_%H-%M-%S").
std::string local_format(SystemTime when, const char* format);
// UTC time formatted the same way ("Imported %Y-%m-%d %H:%M" names an import's folder).
std::string utc_format(SystemTime when, const char* format);
// The time now in UTC to the second, as the EPUB and Word packages date themselves (a W3C
// date-time: "2026-12-16T16:30:00Z").
std::string utc_stamp_now();
// Local date "%Y-%m-%d" of now, and the local time "%Y-%m-%d_%H-%M-%S" that names backups.
std::string local_date_today();
std::string local_backup_stamp();
// Local "%Y-%m-%d %H:%M:%S.mmm", the time of a log line.
std::string local_log_stamp(SystemTime when);

}  // namespace tavlen
