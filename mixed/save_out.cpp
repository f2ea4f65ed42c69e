#include "mixed/save_out.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {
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
    for (const Pin_Ref& r : net) {
      const Pin& p = modules[static_cast<std::size_t>(r.mod)].pins[static_cast<std::size_t>(r.pin)];
      add(out, " %d %d", p.ax, p.ay);
    }
    out += '\n';
  }
  return out;
}

bool append_whole(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // O_APPEND makes each write land at the end as one piece; a regular file
  // takes the whole block in one call unless the disk is full.
  ssize_t n;
  do {
    n = ::write(fd, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  const bool whole = n == static_cast<ssize_t>(text.size());
  ::close(fd);
  return whole;
}

void save_rect_line(std::string& s, const Clo_Red_Graph& fp, double time) {
  s += ".out";
  append_whole(s, rect_block(fp, time));
}
