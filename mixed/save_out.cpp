/*
 * Formats a placement as text and appends records to result files. save_rect_line has rect_block
 * build the block in memory, then hands it to append_whole as one string, so that a failed write
 * can be undone as a unit.
 */
#include "mixed/save_out.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "io/write_all.h"

namespace {
// Each formatted piece must stay under 64 characters, since n is the full length even if buf cut
// it short. Four ints with their separators need at most 48.
void add(std::string& out, const char* format, auto... values) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, format, values...);
  out.append(buf, static_cast<std::size_t>(n));
}
}  // namespace

std::string rect_block(const Clo_Red_Graph& fp, double time) {
  const Modules_Info& info = fp.get_modules_info();
  const Modules& modules = fp.get_modules();
  const Nets& network = fp.get_network();
  std::string out;
  add(out, "%.1f\n", time);
  add(out, "%lld\n", static_cast<long long>(fp.getArea()));
  add(out, "%lld\n", static_cast<long long>(fp.getWire()));
  add(out, "%d\n", static_cast<int>(info.size()));
  for (const Module_Info& m : info) add(out, "%d %d %d %d\n", m.x, m.y, m.rx, m.ry);
  add(out, "%d\n", static_cast<int>(network.size()));
  for (const Net& net : network) {
    add(out, "%d", static_cast<int>(net.size()));
    // A net with pins at (3, 4) and (10, 4) becomes the line "2 3 4 10 4".
    for (const Pin_Ref& r : net) {
      const Pin& p = modules[static_cast<std::size_t>(r.mod)].pins[static_cast<std::size_t>(r.pin)];
      add(out, " %d %d", p.ax, p.ay);
    }
    out += '\n';
  }
  return out;
}

int append_whole(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  // A folder without lock support leaves the turn-taking out, not the write.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  int error = 0;
  struct stat st {};
  // Read under the lock, so no other run taking it can append between this and a cut. If it fails,
  // nothing is written, as the length to return to is unknown.
  if (::fstat(fd, &st) != 0) error = errno;
  std::size_t written = 0;
  if (error == 0) error = write_all(fd, text.data(), text.size(), written);
  if (error != 0 && written > 0) {
    // Part of the record landed: take it back, so that the file still ends
    // with a whole record and the next run's record does not glue onto it.
    while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
    }
  }
  // Closing also releases the lock, so it must follow the cut.
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

int can_append(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    // O_NONBLOCK keeps a FIFO without a reader from blocking the check.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
  }
  if (errno != ENOENT) return errno;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // AT_EACCESS tests the effective user, as open does.
  if (::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

int save_rect_line(std::string& s, const Clo_Red_Graph& fp, double time) {
  s += ".out";
  return append_whole(s, rect_block(fp, time));
}
