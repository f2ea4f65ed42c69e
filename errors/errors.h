// The errors library code throws: input it cannot take, an engine that
// found its own state inconsistent, results it cannot write. Library code
// neither prints them nor ends the process; each program catches
// Fplan_Error in one place and turns it into its message and exit_status().
#pragma once

#include <stdexcept>
#include <string>

/// Every error the libraries throw.
class Fplan_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  /// The text morvane and quenlix print for it on standard output, line
  /// ends included; what() alone and a line end unless a kind says more.
  virtual std::string printed() const;
};

/// Input that cannot be taken: a module file, a Bookshelf design, a start
/// placement, a rectangle file or report to draw. what() is one line:
/// "FILE:LINE: problem" or "FILE: problem" (line 0), after the lead line
/// when there is one ("unable to open file: FILE", "can't find suitable
/// module name!"), joined by a space; or a problem tied to no file alone.
class Read_Error : public Fplan_Error {
 public:
  /// A problem of `file` (at `line`, unless 0). An empty problem leaves the
  /// lead alone.
  Read_Error(std::string file, int line, std::string problem, std::string lead = {});
  /// A problem tied to no file.
  explicit Read_Error(std::string problem);

  const std::string& file() const { return file_; }
  int line() const { return line_; }  // 0: not tied to a line
  const std::string& problem() const { return problem_; }
  const std::string& lead() const { return lead_; }
  /// The lead and the located problem on lines of their own.
  std::string printed() const override;

 private:
  std::string file_;
  int line_ = 0;
  std::string problem_;
  std::string lead_;
  bool located_ = true;
};

/// The engine or the relation matrix found its graphs or matrix
/// inconsistent. what() is the message (it may span lines); report() what
/// the engine wrote after it (a graph dump, the full report), taken when
/// thrown, since the state it shows is gone once the stack unwinds.
class Engine_Error : public Fplan_Error {
 public:
  explicit Engine_Error(const std::string& message, std::string report = {});
  const std::string& report() const { return report_; }
  /// The message, a line end, then the report.
  std::string printed() const override;

 private:
  std::string report_;
};

/// A result file that could not be written; what() is "PATH: problem".
class Output_Error : public Fplan_Error {
 public:
  Output_Error(const std::string& path, const std::string& problem);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// The exit status a program ends with for `e` (Exit_Status): input,
/// engine or output failure.
int exit_status(const Fplan_Error& e);
