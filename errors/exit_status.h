// Exit statuses of every program, kept in one place.
#pragma once

#include <csignal>

enum Exit_Status : int {
  EXIT_DONE = 0,            // fplan and the tools: done, or help or version shown
  EXIT_USAGE = 0,           // morvane, quenlix: usage text shown
  EXIT_COMPLETED = 1,       // morvane, quenlix: a run completed
  EXIT_INPUT = 2,           // unreadable or malformed input, unusable parameters
  EXIT_ENGINE = 3,          // the engine found its graphs or matrix inconsistent
  EXIT_OUTPUT = 4,          // results could not be written
  EXIT_OUTLINE_MISSED = 5,  // fplan: no run met the fixed outline, or the constraints
  EXIT_INTERRUPTED = 128 + SIGINT,  // fplan: stopped by SIGINT (130)
  EXIT_TERMINATED = 128 + SIGTERM,  // fplan: stopped by SIGTERM (143)
};

/// outline-exact's verdicts (bad input or options: EXIT_INPUT).
enum Exact_Status : int {
  EXACT_FITS = 0,       // a placement fits the outline (printed)
  EXACT_NONE_FITS = 1,  // no placement fits
  EXACT_UNDECIDED = 3,  // not settled within --max-nodes
};

/// fplan-check's verdicts (bad input or options: EXIT_INPUT).
enum Check_Status : int {
  CHECK_PASSED = 0,  // every check passed
  CHECK_FAILED = 1,  // some check failed (each printed)
};

/// fplan's status after the signal (SIGINT or SIGTERM) that stopped its runs.
constexpr int signal_exit_status(int signal) { return 128 + signal; }
static_assert(signal_exit_status(SIGINT) == EXIT_INTERRUPTED && signal_exit_status(SIGTERM) == EXIT_TERMINATED);
