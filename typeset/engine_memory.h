// Whether the memory free on this computer can hold the engine's typesetting of a book: a book
// that cannot be held is refused with a sentence before the engine starts on it, instead of the
// system ending the engine (or another program) halfway through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavlen::typeset {

// What the engine takes to lay out and write markup of `source_bytes` bytes, as measured on long
// books (the engine holds every page of a book at once): somewhat less than it takes, so that a
// book is refused only when it surely cannot be held.
std::uint64_t engine_bytes_for(std::uint64_t source_bytes);

// Memory the system can give without ending anything (available memory and free swap), none when
// it cannot be read.
std::optional<std::uint64_t> free_memory_bytes();

// The sentence refusing a book whose markup is `source_bytes` long when `free_bytes` (with what the
// engine already holds) cannot hold it; none when it can.
std::optional<std::string> engine_memory_refusal(std::uint64_t source_bytes, std::uint64_t free_bytes);

}  // namespace tavlen::typeset
