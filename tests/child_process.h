// Runs code in a forked child process to see its exit status and standard
// output: how tests observe paths that end the process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

struct Child_Result {
  bool returned = false;  // the body came back instead of ending the process
  int status = -1;        // exit status; 128 + signal number when killed
  std::string out;        // everything written to standard output
};

/// Runs body in a forked child with standard output captured.
inline Child_Result run_in_child(const std::function<void()>& body) {
  std::cout.flush();
  std::fflush(nullptr);
  int out_pipe[2];
  int done_pipe[2];  // one byte arrives when body returns
  if (pipe(out_pipe) != 0 || pipe(done_pipe) != 0) std::abort();
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    close(out_pipe[0]);
    close(done_pipe[0]);
    dup2(out_pipe[1], STDOUT_FILENO);
    close(out_pipe[1]);
    body();
    std::cout.flush();
    std::fflush(stdout);
    const char ok = 1;
    if (write(done_pipe[1], &ok, 1) != 1) _exit(127);
    _exit(0);
  }
  close(out_pipe[1]);
  close(done_pipe[1]);
  Child_Result r;
  char buf[4096];
  for (;;) {
    const ssize_t k = read(out_pipe[0], buf, sizeof buf);
    if (k > 0)
      r.out.append(buf, static_cast<std::size_t>(k));
    else if (k == 0 || errno != EINTR)
      break;
  }
  char ok = 0;
  r.returned = read(done_pipe[0], &ok, 1) == 1;
  close(out_pipe[0]);
  close(done_pipe[0]);
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return r;
}
