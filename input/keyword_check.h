// The module-file reader takes its keywords by position, not by value
// (all but PARENT;, ENDIOLIST; and ENDNETWORK;), as the programs that share
// it always have. This walks a module file's text the way the reader does
// and says where a keyword's place holds another word, so that fplan can
// warn of a misspelt keyword or a missing ";" the reader passes over.
#pragma once

#include <string>
#include <vector>

struct Keyword_Report {
  /// The first place that holds another word than its keyword; 0 when
  /// every keyword stands in its place (or the walk stopped where the
  /// reader refuses the text).
  int line = 0;
  std::string expected;  // "DIMENSIONS", "';' after the corners", ...
  std::string found;     // the word there, or "the end of the file", "an empty line"
  /// The line of each module's DIMENSIONS place as the reader takes it,
  /// the parent last; as many as the walk reached.
  std::vector<int> outline_lines;

  /// "expected DIMENSIONS, found DIMENSOINS"; "" when line is 0.
  std::string problem() const;
};

/// Walks `text` by position as the module-file reader does.
Keyword_Report check_keywords(const std::string& text);
