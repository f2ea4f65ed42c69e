#include "io/trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Trace_File::Trace_File(const char* path, Open_Mode /*the only one*/, bool flush_each_line)
    : flush_each_line_(flush_each_line) {
  // Truncate only after checking what was opened: in a shared folder the
  // name may have been planted by someone else.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0664);
  if (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
        ::ftruncate(fd, 0) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return;
  file_ = ::fdopen(fd, "w");
  if (file_ == nullptr) ::close(fd);
}

Trace_File::~Trace_File() {
  if (file_ != nullptr) std::fclose(file_);
}

void Trace_File::line(const std::string& text) {
  if (file_ == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fputc('\n', file_);
  if (flush_each_line_) std::fflush(file_);
}
