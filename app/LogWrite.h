#pragma once

#include <cstddef>
#include <functional>

namespace tolvar {

// One write(2)-like call: the bytes written, or -1 with the cause in `error` (an errno value).
using WriteCall = std::function<long(const char* data, std::size_t size, int& error)>;

// Writes all of `size` bytes through `write`, again after an interrupted or partial write, and
// gives up at the first other failure (the reader gone, a full disk, a descriptor closed or
// made non-blocking by another process): the log is lost then, never the game. Returns the
// bytes written.
std::size_t writeAll(const char* data, std::size_t size, const WriteCall& write);

// The last line of a process about to end at once (tolvar::log's format): written without
// stdio, which another thread may hold, and without waiting more than a moment for a reader
// that is not reading.
void logBeforeEnd(const char* text);

}  // namespace tolvar
