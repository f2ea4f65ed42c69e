#include "io/whole_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "errors/errors.h"
#include "io/write_all.h"

namespace {

// Writes text into an existing file that is not a regular one (a device, a
// FIFO, a socket): straight through, since there is nothing to rename over.
// Returns 0 or the errno of the failure.
int write_in_place(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  int err = write_all(fd, text);
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace

void write_whole(const std::vector<std::pair<std::string, std::string>>& files) {
  // Regular files and new paths: the path a temporary file is renamed over
  // (a symbolic link's target, so that the link stays). The rest: written
  // in place.
  std::vector<std::string> targets(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i].first;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      targets[i] = path;  // new
      continue;
    }
    if (S_ISDIR(st.st_mode)) throw Output_Error(path, "is a directory; no output written");
    if (!S_ISREG(st.st_mode)) continue;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char* resolved = ::realpath(path.c_str(), nullptr);
      if (resolved == nullptr) throw Output_Error(path, std::string("cannot be resolved (") + std::strerror(errno) + "); no output written");
      targets[i] = resolved;
      std::free(resolved);
    } else {
      targets[i] = path;
    }
  }
  std::vector<std::string> temps;
  const auto undo = [&](const std::string& path, const char* what, int err) {
    for (const std::string& t : temps) ::unlink(t.c_str());
    throw Output_Error(path, std::string(what) + " (" + std::strerror(err) + "); no output written");
  };
  std::vector<std::size_t> renamed;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (targets[i].empty()) continue;
    const std::string temp = targets[i] + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) undo(files[i].first, "cannot be written", errno);
    temps.push_back(temp);
    renamed.push_back(i);
    if (const int err = write_all(fd, files[i].second); err != 0) {
      ::close(fd);
      undo(files[i].first, "write failed", err);
    }
    if (::close(fd) != 0) undo(files[i].first, "write failed", errno);
  }
  for (std::size_t k = 0; k < renamed.size(); ++k)
    if (std::rename(temps[k].c_str(), targets[renamed[k]].c_str()) != 0)
      undo(files[renamed[k]].first, "cannot be replaced", errno);
  // The regular files are safe; now the devices and pipes, each tried.
  std::string failed;
  int failed_err = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!targets[i].empty()) continue;
    if (const int err = write_in_place(files[i].first, files[i].second); err != 0 && failed.empty()) {
      failed = files[i].first;
      failed_err = err;
    }
  }
  if (!failed.empty()) throw Output_Error(failed, std::string("write failed (") + std::strerror(failed_err) + ")");
}
