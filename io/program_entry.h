// The entry morvane and quenlix share: their standard output held in one
// buffer, a run's error printed there after everything the run printed, and
// the exit status it maps to.
#pragma once

/// Runs `run(argc, argv)` with standard output routed through a
/// Standard_Output; an Fplan_Error it throws is printed on standard output
/// and gives its exit status. A standard output that could not be written
/// turns a completed run into EXIT_OUTPUT. `program` names it in messages.
int program_entry(const char* program, int (*run)(int, char**), int argc, char** argv);
