// Exit statuses of every program, kept in one place.
#pragma once

enum Exit_Status : int {
  EXIT_USAGE = 0,           // morvane, quenlix: usage text shown
  EXIT_COMPLETED = 1,       // morvane, quenlix: a run completed
  EXIT_INPUT = 2,           // unreadable or malformed input, unusable parameters
  EXIT_ENGINE = 3,          // the engine found its graphs or matrix inconsistent
  EXIT_OUTPUT = 4,          // results could not be written
  EXIT_OUTLINE_MISSED = 5,  // fplan: no run met the fixed outline
};
