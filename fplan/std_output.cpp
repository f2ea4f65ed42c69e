/*
 * Sends std::cout through a buffer that writes straight to the standard output descriptor and
 * remembers the first write error. Construction puts the buffer into std::cout and destruction
 * puts the former one back. Overflow, bulk writes and sync all reach the descriptor through
 * drain(), so one kept error stops later writes from each of them. finish() flushes this buffer
 * and C stdio's stdout, and reports one error for both.
 */
#include "fplan/std_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {
constexpr std::size_t kBufferBytes = 1 << 16;
}

Standard_Output::Buffer::Buffer(int out) : fd(out), line_mode(::isatty(out) == 1), space(kBufferBytes) {
  setp(space.data(), space.data() + space.size());
}

// Writes out what the buffer holds; after a failure the rest is dropped,
// and the error is kept for finish().
bool Standard_Output::Buffer::drain() {
  const char* p = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  while (left > 0 && error == 0) {
    const ssize_t n = ::write(fd, p, left);
    // A signal came before any byte was written, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    // After a short write the loop goes on with the rest: 65536 left and 4096 taken leaves 61440.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  setp(space.data(), space.data() + space.size());
  return error == 0;
}

Standard_Output::Buffer::int_type Standard_Output::Buffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  // There is no character to store; not_eof() yields a value that the stream reads as success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  if (line_mode && traits_type::to_char_type(c) == '\n' && !drain()) return traits_type::eof();
  return c;
}

std::streamsize Standard_Output::Buffer::xsputn(const char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    if (pptr() == epptr() && !drain()) return done;
    const std::streamsize room = epptr() - pptr();
    const std::streamsize k = std::min(room, n - done);
    std::memcpy(pptr(), s + done, static_cast<std::size_t>(k));
    // pbump() takes an int; k is at most kBufferBytes, so the cast loses nothing.
    pbump(static_cast<int>(k));
    done += k;
  }
  if (line_mode && std::memchr(s, '\n', static_cast<std::size_t>(n)) != nullptr && !drain()) return done;
  return done;
}

int Standard_Output::Buffer::sync() { return drain() ? 0 : -1; }

Standard_Output::Standard_Output() : buffer_(STDOUT_FILENO) {
  std::ios::sync_with_stdio(false);
  // C stdio's stdout (usage texts) follows the same rule.
  std::setvbuf(stdout, nullptr, buffer_.line_mode ? _IOLBF : _IOFBF, BUFSIZ);
  saved_ = std::cout.rdbuf(&buffer_);
}

Standard_Output::~Standard_Output() {
  std::cout.flush();
  // std::cout outlives this object and must not keep a pointer to buffer_.
  std::cout.rdbuf(saved_);
}

bool Standard_Output::finish(const char* program) {
  std::cout.flush();
  buffer_.drain();
  int error = buffer_.error;
  if (std::fflush(stdout) != 0 && error == 0) error = errno;
  if (error == 0 && std::ferror(stdout)) error = EIO;
  if (error == 0) return true;
  std::cerr << program << ": could not write standard output: " << std::strerror(error) << std::endl;
  return false;
}
