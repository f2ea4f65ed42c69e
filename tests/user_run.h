// Runs one of the programs as a user would: in a working folder, with its
// standard output and error captured, optionally under a file-size limit
// (a disk that fills up), with standard output sent to a given file (such
// as /dev/full), or as an unprivileged user.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace program_run {

struct Options {
  std::filesystem::path cwd = ".";
  std::optional<rlim_t> file_size_limit;  // bytes any file may grow to
  std::string stdout_path;                // empty: captured
  std::optional<uid_t> user;              // run as this user (and its group)
  unsigned alarm_s = 300;                 // a hung run dies with SIGALRM
};

inline Options in_dir(const std::filesystem::path& cwd) {
  Options o;
  o.cwd = cwd;
  return o;
}

struct Result {
  int status = -1;  // exit status; 128 + signal number when killed
  std::string out;
  std::string err;
};

inline Result run(const std::string& exe, const std::vector<std::string>& args, const Options& o = {}) {
  std::vector<std::string> all{exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::cout.flush();
  std::fflush(nullptr);
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return {};
  }
  if (pid == 0) {
    if (chdir(o.cwd.c_str()) != 0) _exit(126);
    int out = out_pipe[1];
    if (!o.stdout_path.empty()) out = open(o.stdout_path.c_str(), O_WRONLY);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err_pipe[1], STDERR_FILENO) < 0) _exit(126);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (o.file_size_limit) {
      // An ignored SIGXFSZ stays ignored across exec: writes past the limit
      // then fail with EFBIG, as on a full disk, instead of killing.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit lim{*o.file_size_limit, *o.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(126);
    }
    if (o.user && (setgroups(0, nullptr) != 0 || setgid(*o.user) != 0 || setuid(*o.user) != 0)) _exit(126);
    alarm(o.alarm_s);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  Result r;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* into[2] = {&r.out, &r.err};
  int open_ends = 2;
  while (open_ends > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[8192];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_ends;
      }
    }
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  EXPECT_NE(r.status, 126) << "could not set up the run of " << exe;
  EXPECT_NE(r.status, 127) << "could not start " << exe;
  EXPECT_NE(r.status, 128 + SIGALRM) << exe << " ran longer than " << o.alarm_s << " s";
  return r;
}

}  // namespace program_run
