/*
 * Composes each error's what() text at construction and keeps apart the pieces that printed() lays
 * out again, while exit_status() picks the exit code from the error's dynamic type.
 */
#include "errors/errors.h"

#include <utility>

#include "errors/exit_status.h"

namespace {

std::string located(const std::string& file, int line, const std::string& problem) {
  if (problem.empty()) return "";
  std::string text = file;
  if (line > 0) text.append(":").append(std::to_string(line));
  return text.append(": ").append(problem);
}

// The lead and the located problem, each left out when empty.
std::string joined(const std::string& lead, const std::string& rest, char between) {
  if (lead.empty()) return rest;
  if (rest.empty()) return lead;
  return lead + between + rest;
}

}  // namespace

std::string Fplan_Error::printed() const { return std::string(what()) + '\n'; }

// The base is built before the members, so joined() reads the parameters before they are moved
// from.
Read_Error::Read_Error(std::string file, int line, std::string problem, std::string lead)
    : Fplan_Error(joined(lead, located(file, line, problem), ' ')),
      file_(std::move(file)),
      line_(line),
      problem_(std::move(problem)),
      lead_(std::move(lead)) {}

Read_Error::Read_Error(std::string problem) : Fplan_Error(problem), problem_(std::move(problem)), located_(false) {}

std::string Read_Error::printed() const {
  // Without the located_ test, a problem tied to no file would print with a stray ": " before it.
  return joined(lead_, located_ ? located(file_, line_, problem_) : problem_, '\n') + '\n';
}

Engine_Error::Engine_Error(const std::string& message, std::string report)
    : Fplan_Error(message), report_(std::move(report)) {}

std::string Engine_Error::printed() const { return std::string(what()) + '\n' + report_; }

Output_Error::Output_Error(const std::string& path, const std::string& problem)
    : Fplan_Error(path + ": " + problem), path_(path) {}

int exit_status(const Fplan_Error& e) {
  if (dynamic_cast<const Engine_Error*>(&e)) return EXIT_ENGINE;
  if (dynamic_cast<const Output_Error*>(&e)) return EXIT_OUTPUT;
  // Read_Error and a plain Fplan_Error both end here.
  return EXIT_INPUT;
}
