// Runs code that may meet an engine error and keeps what a program would
// print for it, and whether anything was printed on the way.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "errors/errors.h"
#include "errors/exit_status.h"

struct Engine_Failure {
  bool thrown = false;
  int status = 0;       // exit_status of the error
  std::string printed;  // the error's text as morvane and quenlix print it
  std::string said;     // standard output while body ran: the engine prints nothing itself
};

inline Engine_Failure engine_failure(const std::function<void()>& body) {
  Engine_Failure r;
  testing::internal::CaptureStdout();
  try {
    body();
  } catch (const Engine_Error& e) {
    r.thrown = true;
    r.status = exit_status(e);
    r.printed = e.printed();
  }
  r.said = testing::internal::GetCapturedStdout();
  return r;
}
