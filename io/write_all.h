// Writing a whole buffer to a file descriptor, through short writes and
// interrupted calls.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

/// Writes size bytes from p to fd; returns 0, or the errno of the failed
/// write (EIO when a write took nothing). `written` tells how much landed.
inline int write_all(int fd, const char* p, std::size_t size, std::size_t& written) {
  written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, p + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

/// Writes all of text to fd; returns 0 or the errno of the failed write.
inline int write_all(int fd, std::string_view text) {
  std::size_t written = 0;
  return write_all(fd, text.data(), text.size(), written);
}
