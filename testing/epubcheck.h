// How the tests start EPUBCheck: its jar under a JVM set for short runs.
#pragma once

namespace tavlen::testing {

// One compiler tier and the serial collector: a check of a small book then takes about a third
// of the processor time of the JVM's default start, which adds up over the suite's many checks.
inline constexpr const char* kEpubcheckCommand =
    "java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -jar /usr/share/java/epubcheck.jar";

}  // namespace tavlen::testing
