// Standard output on a terminal shows each line when it is written; into a
// pipe or file it stays buffered until the end (or a full buffer). Checked
// on the buffer itself, with the writer held still while the reader looks,
// and on morvane and quenlix: on a terminal their first lines arrive while they
// are still deep in a long search.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "io/std_output.h"
#include "test_files.h"
#include "work_dir.h"

namespace {

namespace fs = std::filesystem;

// A pseudo-terminal: the master end to read, the slave end as a terminal.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  bool usable() const { return master >= 0 && slave >= 0; }
};

// Reads from fd until `text` has arrived or `seconds` have passed without
// it; returns what arrived.
std::string read_until(int fd, const std::string& text, int seconds) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (got.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// In a child whose standard output is `out`: writes one line and the start
// of the next through std::cout, tells the parent, and waits for its word
// before it ends (with finish(), which writes out the rest).
pid_t writer(int out, int ready, int go, bool& line_mode_seen) {
  int mode_pipe[2];
  if (pipe(mode_pipe) != 0) return -1;
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out, STDOUT_FILENO);
    {
      Standard_Output o;
      const char mode = o.line_buffered() ? 'L' : 'F';
      if (write(mode_pipe[1], &mode, 1) != 1) _exit(2);
      // The line end on its own, as most output lines end.
      std::cout << "first line" << '\n' << "second ";
      char c = 'r';
      if (write(ready, &c, 1) != 1 || read(go, &c, 1) != 1) _exit(2);
      std::cout << "line\n";
      o.finish("writer");
    }
    _exit(0);
  }
  char mode = 0;
  line_mode_seen = read(mode_pipe[0], &mode, 1) == 1 && mode == 'L';
  close(mode_pipe[0]);
  close(mode_pipe[1]);
  return pid;
}

TEST(LineBuffering, TerminalGetsEachLineAsWritten) {
  Pty pty;
  if (!pty.usable()) GTEST_SKIP() << "no pseudo-terminal";
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  bool line_mode = false;
  const pid_t pid = writer(pty.slave, ready[1], go[0], line_mode);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(line_mode);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  // The writer is held still: the line must be here already.
  const std::string got = read_until(pty.master, "first line", 30);
  EXPECT_NE(got.find("first line"), std::string::npos) << "got \"" << got << "\"";
  ASSERT_EQ(write(go[1], &c, 1), 1);
  int ws = 0;
  waitpid(pid, &ws, 0);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

TEST(LineBuffering, PipeIsBufferedUntilTheEnd) {
  int out[2], ready[2], go[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  bool line_mode = true;
  const pid_t pid = writer(out[1], ready[1], go[0], line_mode);
  ASSERT_GT(pid, 0);
  close(out[1]);
  EXPECT_FALSE(line_mode);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  // A pipe takes a write at once: had anything been written, it would be here.
  pollfd p{out[0], POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "output left the buffer before the end";
  ASSERT_EQ(write(go[1], &c, 1), 1);
  EXPECT_EQ(read_until(out[0], "second line\n", 30), "first line\nsecond line\n");
  int ws = 0;
  waitpid(pid, &ws, 0);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
  for (int fd : {out[0], ready[0], ready[1], go[0], go[1]}) close(fd);
}

// Starts `args` with a terminal as standard output, waits for `line`, and
// tells whether it arrived while the program was still running.
void first_line_arrives_while_running(std::vector<std::string> args, const std::string& line) {
  Pty pty;
  if (!pty.usable()) GTEST_SKIP() << "no pseudo-terminal";
  Work_Dir dir;
  fs::copy_file(test_files::examples("gen30.yal"), dir / "gen30.yal");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0 || dup2(pty.slave, STDOUT_FILENO) < 0) _exit(126);
    alarm(300);
    execv(argv[0], argv.data());
    _exit(127);
  }
  const std::string got = read_until(pty.master, line, 120);
  int ws = 0;
  const bool running = waitpid(pid, &ws, WNOHANG) == 0;
  kill(pid, SIGKILL);
  waitpid(pid, &ws, 0);
  EXPECT_NE(got.find(line), std::string::npos) << "got \"" << got.substr(0, 300) << "\"";
  EXPECT_TRUE(running) << "the run ended before its first lines arrived";
}

TEST(LineBuffering, QuenlixOnATerminalShowsProgressAsItGoes) {
  // A long first step: a quarter of a million moves per module.
  first_line_arrives_while_running({QUENLIX_EXE, "gen30.yal", "a", "250000", "0"}, "Random Average Delta Cost = ");
}

TEST(LineBuffering, MorvaneOnATerminalShowsProgressAsItGoes) {
  // A long random walk: a million moves per module, each checked.
  first_line_arrives_while_running({MORVANE_EXE, "gen30.yal", "1000000"}, "after initialization");
}

}  // namespace
