/*
 * Collects what std::cout prints and passes it to a file descriptor through write_all.
 * Construction puts the buffer into std::cout and destruction puts the former one back. In both
 * modes the characters leave through drain and write_out, which keep the first error until finish
 * reports it.
 */
#include "io/std_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "io/write_all.h"

namespace {
constexpr std::size_t kBufferBytes = 1 << 16;
}

Standard_Output::Buffer::Buffer(int out) : fd(out), line_mode(::isatty(out) == 1), space(kBufferBytes) {
  if (!line_mode) setp(space.data(), space.data() + space.size());
}

// After a failure the rest is dropped; the error is kept for finish().
bool Standard_Output::Buffer::write_out(const char* p, std::size_t left) {
  std::size_t written = 0;
  if (error == 0) error = write_all(fd, p, left, written);
  return error == 0;
}

// Writes out everything held.
bool Standard_Output::Buffer::drain() {
  if (line_mode) {
    const std::size_t n = held;
    // Emptied before the write, so even a failed write leaves room for the next line.
    held = 0;
    return write_out(space.data(), n);
  }
  const bool ok = write_out(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(space.data(), space.data() + space.size());
  return ok;
}

Standard_Output::Buffer::int_type Standard_Output::Buffer::overflow(int_type c) {
  // An end-of-file argument carries no character: it only asks for a drain, and not_eof turns it
  // into a success value.
  if (traits_type::eq_int_type(c, traits_type::eof())) return drain() ? traits_type::not_eof(c) : traits_type::eof();
  const char ch = traits_type::to_char_type(c);
  if (line_mode) {
    // A line longer than the buffer goes out in pieces.
    if (held == space.size() && !drain()) return traits_type::eof();
    space[held++] = ch;
    if (ch == '\n' && !drain()) return traits_type::eof();
    return c;
  }
  if (!drain()) return traits_type::eof();
  *pptr() = ch;
  pbump(1);
  return c;
}

std::streamsize Standard_Output::Buffer::xsputn(const char* s, std::streamsize n) {
  if (line_mode) {
    for (std::streamsize i = 0; i < n; ++i)
      if (traits_type::eq_int_type(overflow(traits_type::to_int_type(s[i])), traits_type::eof())) return i;
    return n;
  }
  std::streamsize done = 0;
  while (done < n) {
    if (pptr() == epptr() && !drain()) return done;
    // With 10 places free and n = 25, 10 characters are copied, the buffer drains, and the next
    // round copies 15.
    const std::streamsize k = std::min<std::streamsize>(epptr() - pptr(), n - done);
    std::memcpy(pptr(), s + done, static_cast<std::size_t>(k));
    pbump(static_cast<int>(k));
    done += k;
  }
  return done;
}

int Standard_Output::Buffer::sync() { return drain() ? 0 : -1; }

Standard_Output::Standard_Output() : buffer_(STDOUT_FILENO) {
  // Comes before the swap below, as the library may give std::cout another buffer here.
  std::ios::sync_with_stdio(false);
  // C stdio's stdout (usage texts) follows the same rule.
  std::setvbuf(stdout, nullptr, buffer_.line_mode ? _IOLBF : _IOFBF, BUFSIZ);
  saved_ = std::cout.rdbuf(&buffer_);
}

Standard_Output::~Standard_Output() {
  std::cout.flush();
  std::cout.rdbuf(saved_);
}

bool Standard_Output::finish(const char* program) {
  std::cout.flush();
  // flush does nothing once std::cout is in a failed state, so the buffer is also drained
  // directly.
  buffer_.drain();
  int error = buffer_.error;
  if (std::fflush(stdout) != 0 && error == 0) error = errno;
  // An earlier stdio failure leaves only its flag, so EIO stands for the lost errno.
  if (error == 0 && std::ferror(stdout)) error = EIO;
  if (error == 0) return true;
  std::cerr << program << ": could not write standard output: " << std::strerror(error) << std::endl;
  return false;
}
