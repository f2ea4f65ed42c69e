// A run's trace file: written line by line, lost silently when it cannot be
// opened (the run goes on without it).
#pragma once

#include <cstdio>
#include <string>

class Trace_File {
 public:
  enum class Open_Mode {
    exclusive  // created 0664 (as the umask allows) and emptied, but never
               // through a symbolic link, and only a regular file of our
               // own with a single link is emptied
  };
  Trace_File(const char* path, Open_Mode mode, bool flush_each_line);
  ~Trace_File();
  Trace_File(const Trace_File&) = delete;
  Trace_File& operator=(const Trace_File&) = delete;

  bool is_open() const { return file_ != nullptr; }
  void line(const std::string& text);

 private:
  std::FILE* file_ = nullptr;
  bool flush_each_line_;
};
