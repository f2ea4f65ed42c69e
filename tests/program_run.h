// Runs a program of the build (morvane, quenlix) in a working directory of
// the test's own and captures its exit status and standard output. A run
// may get a /tmp of its own, so trace-file tests neither touch nor race with
// the shared /tmp/debug, and an alarm that marks a hung run.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "work_dir.h"

struct Outcome {
  int status = -1;
  std::string out;
};

struct Run_Options {
  // Seconds after which a run counts as hung (generous for sanitizer
  // builds); 0 for no limit.
  unsigned alarm_s = 300;
  // When set, the child sees this directory as /tmp (a mount namespace of
  // its own). Module paths must then be relative to the working directory.
  std::filesystem::path private_tmp;
};

/// In a child: makes `dir` the process's /tmp; false when not permitted.
inline bool enter_private_tmp(const std::filesystem::path& dir) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  // Private first, so the bind mount below never shows outside the child.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return mount(dir.c_str(), "/tmp", nullptr, MS_BIND, nullptr) == 0;
}

/// Whether this machine lets a child take a /tmp of its own.
inline bool private_tmp_possible() {
  static const bool possible = [] {
    Work_Dir probe;
    const std::filesystem::path dir = probe.path();
    return run_in_child([&] { _exit(enter_private_tmp(dir) ? 0 : 1); }).status == 0;
  }();
  return possible;
}

/// A null-terminated argv over `args`, which must outlive it.
inline std::vector<char*> argv_of(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

/// Runs `exe` with `args` in `cwd`.
inline Outcome run_program(const char* exe, const std::filesystem::path& cwd, std::vector<std::string> args,
                           const Run_Options& opt = {}) {
  args.insert(args.begin(), exe);
  std::vector<char*> argv = argv_of(args);
  const Child_Result r = run_in_child([&] {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // Opened before /tmp is replaced: the build may itself live under /tmp.
    const int program = open(argv[0], O_RDONLY | O_CLOEXEC);
    if (program < 0) _exit(127);
    if (!opt.private_tmp.empty() && !enter_private_tmp(opt.private_tmp)) _exit(125);
    alarm(opt.alarm_s);  // survives exec: a hung run dies with SIGALRM
    fexecve(program, argv.data(), environ);
    _exit(127);
  });
  EXPECT_FALSE(r.returned);
  EXPECT_NE(r.status, 127) << "could not start " << exe;
  EXPECT_NE(r.status, 128 + SIGALRM) << exe << " ran longer than " << opt.alarm_s << " s";
  return {r.status, r.out};
}

/// The names in `dir`, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> r;
  for (const auto& e : std::filesystem::directory_iterator(dir)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}
