#include "fplan-cli/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>

#include "errors/errors.h"
#include "errors/exit_status.h"
#include "io/cpu_clock.h"
#include "io/write_all.h"
#include "api/single_run.h"

namespace {

volatile std::sig_atomic_t g_signal = 0;
extern "C" void on_signal(int s) { g_signal = s; }

// Least processor time between two progress messages of a run.
constexpr double kProgressEvery = 0.25;
// Wall time between two redraws of the progress line.
constexpr int kPollMillis = 200;

void install_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: poll returns to look at the flag
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// The child's side: one search, its result written to fd. The child ends
// here, with the status of its outcome: a failure's own (exit_status), or
// EXIT_OUTPUT when the result could not be sent.
[[noreturn]] void child_run(Clo_Red_Graph& fp, const Run_Settings& settings, std::uint32_t seed, int run, int fd) {
  std::signal(SIGPIPE, SIG_IGN);
  // The engine's own diagnostics must not mix with the summary.
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  Run_Result r;
  try {
    double last = -kProgressEvery;
    r = run_once(fp, settings, run, seed, process_cpu_seconds(), &g_signal, [&](const Run_Progress& p) {
      if (p.cpu_seconds - last < kProgressEvery) return;
      last = p.cpu_seconds;
      char line[128];
      std::snprintf(line, sizeof line, "P %.4f %d %.3f %.4f\n", p.best_dead, p.best_fits ? 1 : 0, p.cpu_seconds,
                    p.share);
      write_all(fd, line);  // a lost progress line only delays the display
    });
  } catch (const Fplan_Error& e) {
    // Standard output is standard error here (above).
    std::cout << e.printed();
    std::cout.flush();
    ::_exit(exit_status(e));
  }
  const bool sent = write_all(fd, encode_result(r)) == 0;
  ::_exit(sent ? EXIT_DONE : EXIT_OUTPUT);
}

struct Child {
  pid_t pid = -1;
  int run = 0;
  int fd = -1;
  std::string text;  // what it sent so far
  double best_dead = -1;  // from its progress messages
  double cpu = 0;         // its processor time so far
  double share = -1;      // share of its run done, when known (no time limit)
};

// Takes the progress messages off the front of the child's text.
void take_progress(Child& c) {
  while (c.text.starts_with("P ")) {
    const std::size_t end = c.text.find('\n');
    if (end == std::string::npos) return;
    double dead = 0, cpu = 0, share = -1;
    int fits = 0;
    if (std::sscanf(c.text.c_str() + 2, "%lf %d %lf %lf", &dead, &fits, &cpu, &share) == 4) {
      if (fits) c.best_dead = dead;
      c.cpu = cpu;
      c.share = share;
    }
    c.text.erase(0, end + 1);
  }
}

// The line on a terminal that shows how far the runs are: processor time
// against the budget, or the share done and an estimate of the time left.
class Progress_Line {
 public:
  Progress_Line(const Fplan_Options& o) : o_(o), shown_(!o.quiet && ::isatty(STDERR_FILENO)) {}
  void draw(int done, const std::map<int, Child>& running, double best_dead) {
    if (!shown_) return;
    char line[240];
    const auto n_running = static_cast<int>(running.size());
    int n = std::snprintf(line, sizeof line, "\r\033[Kfplan: %d of %d run%s done, %d running", done, o_.runs,
                          o_.runs == 1 ? "" : "s", n_running);
    const auto put = [&](const char* format, auto... args) {
      if (n >= 0 && static_cast<std::size_t>(n) < sizeof line)
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), format, args...);
    };
    double cpu = 0, share = -1, left = 0;
    for (const auto& [fd, c] : running) {
      cpu = std::max(cpu, c.cpu);
      if (c.share > 0) {
        share = std::max(share, c.share);
        left = std::max(left, c.cpu / c.share - c.cpu);
      }
    }
    if (o_.time_limit > 0) {
      if (n_running > 0) put(", cpu %.1f of %.3g s per run", cpu, o_.time_limit);
    } else if (share > 0) {
      // The runs still waiting take about as long as the one furthest on.
      const int waiting = o_.runs - done - n_running;
      const double per_run = cpu / share;
      left += per_run * std::ceil(static_cast<double>(waiting) / std::max(1, o_.jobs));
      put(", %.0f%% of %s, about %.0f s cpu left", 100 * share, n_running == 1 ? "its run" : "the furthest run", left);
    }
    if (best_dead >= 0) put(", best dead space %.2f%%", best_dead);
    std::fputs(line, stderr);
    drawn_ = true;
  }
  void clear() {
    if (drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
  }

 private:
  const Fplan_Options& o_;
  bool shown_;
  bool drawn_ = false;
};

}  // namespace

Run_Set run_all(Clo_Red_Graph& fp, const Fplan_Options& o, const Run_Settings& settings,
                const std::function<void(const Run_Result&)>& report) {
  install_handlers();
  Run_Set set;
  std::vector<std::optional<Run_Result>> finished(static_cast<std::size_t>(o.runs));
  std::vector<char> resolved(static_cast<std::size_t>(o.runs), 0);  // finished or failed
  std::size_t reported = 0;
  std::map<int, Child> running;  // by pipe
  int next = 0;
  int done = 0;
  bool forwarded = false;
  double best_dead = -1;
  Progress_Line progress(o);

  const auto spawn = [&](int run) {
    int fds[2];
    if (::pipe(fds) != 0) {
      set.failures.push_back("run " + std::to_string(run + 1) + ": no pipe for its result");
      resolved[static_cast<std::size_t>(run)] = 1;
      ++done;
      return;
    }
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      for (auto& [fd, c] : running) ::close(fd);
      child_run(fp, settings, o.seed + static_cast<std::uint32_t>(run), run, fds[1]);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      set.failures.push_back("run " + std::to_string(run + 1) + ": cannot start a process for it");
      resolved[static_cast<std::size_t>(run)] = 1;
      ++done;
      return;
    }
    running[fds[0]] = Child{pid, run, fds[0], {}, -1};
  };

  const auto finish = [&](Child& c) {
    ::close(c.fd);
    int status = 0;
    while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ++done;
    resolved[static_cast<std::size_t>(c.run)] = 1;
    const std::uint32_t seed = o.seed + static_cast<std::uint32_t>(c.run);
    const std::string who = "run " + std::to_string(c.run + 1) + " (seed " + std::to_string(seed) + ")";
    if (WIFSIGNALED(status)) {
      set.failures.push_back(who + " ended by signal " + std::to_string(WTERMSIG(status)));
      return;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    Run_Result r;
    std::string why;
    if (code != EXIT_DONE || !decode_result(c.text, r, why)) {
      set.failures.push_back(who + (code == EXIT_ENGINE ? ": the engine found its state inconsistent"
                                              : ": no result (" + (code != EXIT_DONE ? "status " + std::to_string(code) : why) + ")"));
      return;
    }
    if (r.fits && (best_dead < 0 || r.dead_space < best_dead)) best_dead = r.dead_space;
    finished[static_cast<std::size_t>(c.run)] = std::move(r);
  };

  while (next < o.runs || !running.empty()) {
    if (g_signal != 0 && !forwarded) {
      // Runs started by us stop at their next move and send their best.
      for (auto& [fd, c] : running) ::kill(c.pid, SIGTERM);
      forwarded = true;
    }
    while (g_signal == 0 && next < o.runs && static_cast<int>(running.size()) < o.jobs) spawn(next++);
    if (running.empty()) {
      if (g_signal != 0) break;
      continue;
    }
    std::vector<pollfd> fds;
    fds.reserve(running.size());
    for (auto& [fd, c] : running) fds.push_back({fd, POLLIN, 0});
    const int n = ::poll(fds.data(), fds.size(), kPollMillis);
    if (n < 0 && errno != EINTR) break;
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      Child& c = running[p.fd];
      char buf[65536];
      const ssize_t got = ::read(p.fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        c.text.append(buf, static_cast<std::size_t>(got));
        take_progress(c);
        continue;
      }
      finish(c);
      running.erase(p.fd);
    }
    for (; reported < finished.size() && resolved[reported]; ++reported) {
      if (!finished[reported]) continue;
      progress.clear();
      report(*finished[reported]);
    }
    double shown = best_dead;
    for (auto& [fd, c] : running)
      if (c.best_dead >= 0 && (shown < 0 || c.best_dead < shown)) shown = c.best_dead;
    progress.draw(done, running, shown);
  }
  progress.clear();
  // Runs after one that never started (interrupted) are reported last.
  for (std::size_t i = reported; i < finished.size(); ++i)
    if (finished[i]) report(*finished[i]);
  for (auto& f : finished)
    if (f) set.results.push_back(std::move(*f));
  set.signal = g_signal;
  return set;
}
