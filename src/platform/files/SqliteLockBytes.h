#pragma once

// Where SQLite keeps its locks in a database file, on every system alike: bytes
// just past the first gigabyte, which no page of a smaller database covers and
// which SQLite itself never reads or writes. A program that takes the same
// locks on the same bytes is seen by every SQLite program as one of its own.

#include <cstdint>

namespace ondiva::sqlitelock {

inline constexpr std::int64_t kPendingByte = 0x40000000;
inline constexpr std::int64_t kReservedByte = kPendingByte + 1;
inline constexpr std::int64_t kSharedFirst = kPendingByte + 2;
inline constexpr std::int64_t kSharedSize = 510;

} // namespace ondiva::sqlitelock
