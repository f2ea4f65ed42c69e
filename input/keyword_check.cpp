#include "input/keyword_check.h"

#include <set>

namespace {

constexpr std::size_t kShown = 39;  // longer words are cut in messages

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_blank(char c) { return is_space(c) && c != '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string shown(const std::string& word) { return word.size() <= kShown ? word : word.substr(0, kShown) + "..."; }

// The walk: token mode skips white space and comments before a token, line
// mode takes a line (leading comments dropped), as the reader's own modes
// do. It ends where the reader would refuse the text.
class Walk {
 public:
  explicit Walk(const std::string& text) : s_(text) {}

  Keyword_Report run();

 private:
  struct Stop {};  // the reader refuses the text here: nothing more to say

  bool skip_space();
  bool token(std::string& t);
  void corner();
  bool line(std::string& l, int& at, bool skip_comments = true);
  std::string first_word(const std::string& l) const;
  void expect(const std::string& keyword, const std::string& expected);
  void mismatch(int at, const std::string& expected, const std::string& found);

  bool module();  // true for the parent
  void io_list(bool parent);
  void network();

  const std::string& s_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int token_line_ = 1;
  bool at_end_ = false;
  Keyword_Report report_;
};

void Walk::mismatch(int at, const std::string& expected, const std::string& found) {
  if (report_.line != 0) return;
  report_.line = at;
  report_.expected = expected;
  report_.found = found;
}

bool Walk::skip_space() {
  while (pos_ < s_.size()) {
    const char c = s_[pos_];
    if (is_space(c)) {
      if (c == '\n') ++line_;
      ++pos_;
    } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '*') {
      const std::size_t end = s_.find("*/", pos_ + 2);
      if (end == std::string::npos) throw Stop{};
      for (std::size_t i = pos_; i < end; ++i) line_ += s_[i] == '\n' ? 1 : 0;
      pos_ = end + 2;
    } else {
      return true;
    }
  }
  return false;
}

bool Walk::token(std::string& t) {
  if (!skip_space()) return false;
  token_line_ = line_;
  const std::size_t start = pos_;
  while (pos_ < s_.size() && !is_space(s_[pos_])) ++pos_;
  t.assign(s_, start, pos_ - start);
  return true;
}

// A keyword in token mode; the end of the text inside a module is the
// reader's refusal.
void Walk::expect(const std::string& keyword, const std::string& expected) {
  std::string t;
  if (!token(t)) throw Stop{};
  if (t != keyword) mismatch(token_line_, expected, shown(t));
}

// An integer corner, read as the reader reads it (sign and digits).
void Walk::corner() {
  if (!skip_space()) throw Stop{};
  token_line_ = line_;
  std::size_t p = pos_;
  if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
  if (p >= s_.size() || !is_digit(s_[p])) throw Stop{};
  while (p < s_.size() && is_digit(s_[p])) ++p;
  pos_ = p;
}

bool Walk::line(std::string& l, int& at, bool skip_comments) {
  if (pos_ >= s_.size()) {
    at_end_ = true;
    return false;
  }
  std::size_t start = pos_;
  for (; skip_comments;) {
    while (pos_ < s_.size() && is_blank(s_[pos_])) ++pos_;
    if (s_.compare(pos_, 2, "/*") != 0) break;
    const std::size_t end = s_.find("*/", pos_ + 2);
    if (end == std::string::npos) throw Stop{};
    for (std::size_t i = pos_; i < end; ++i) line_ += s_[i] == '\n' ? 1 : 0;
    pos_ = end + 2;
    start = pos_;
  }
  at = line_;
  std::size_t end = s_.find('\n', pos_);
  if (end == std::string::npos) {
    end = s_.size();
    pos_ = end;
    at_end_ = true;
  } else {
    pos_ = end + 1;
    ++line_;
  }
  l.assign(s_, start, end - start);
  return true;
}

std::string Walk::first_word(const std::string& l) const {
  std::size_t p = 0;
  while (p < l.size() && is_space(l[p])) ++p;
  std::size_t q = p;
  while (q < l.size() && !is_space(l[q])) ++q;
  return l.substr(p, q - p);
}

bool Walk::module() {
  std::string name;
  if (!token(name)) throw Stop{};
  // The reader drops the name's last character, the ";" it expects.
  if (name.back() != ';') mismatch(token_line_, "'NAME;' after MODULE", shown(name));
  expect("TYPE", "TYPE");
  std::string type;
  if (!token(type)) throw Stop{};
  static const std::set<std::string> kTypes = {"GENERAL;", "PARENT;", "STANDARD;", "PAD;", "FEEDTHROUGH;"};
  if (!kTypes.count(type)) mismatch(token_line_, "a module type (GENERAL; or PARENT;)", shown(type));
  const bool parent = type == "PARENT;";
  std::string dimensions;
  if (!token(dimensions)) throw Stop{};
  report_.outline_lines.push_back(token_line_);
  if (dimensions != "DIMENSIONS") mismatch(token_line_, "DIMENSIONS", shown(dimensions));
  for (int k = 0; k < 8; ++k) corner();
  expect(";", "';' after the corners");
  expect("IOLIST;", "IOLIST;");
  io_list(parent);
  if (parent) network();
  return parent;
}

// The reader ends the list at a line whose first word is ENDIOLIST; and
// passes over the line after it (ENDMODULE; or NETWORK;) unread.
void Walk::io_list(bool parent) {
  static const std::set<std::string> kKeywords = {"MODULE", "TYPE", "DIMENSIONS", "IOLIST;", "ENDMODULE;",
                                                  "NETWORK;", "ENDNETWORK;", "ENDIOLIST"};
  at_end_ = false;
  for (;;) {
    if (at_end_) throw Stop{};
    std::string l;
    int at = line_;
    if (!line(l, at)) continue;
    const std::string word = first_word(l);
    if (word.empty()) continue;
    if (word == "ENDIOLIST;") break;
    // A pin line names the pin, its kind and a place; one word alone, or a
    // keyword, stands where ENDIOLIST; belongs.
    if (kKeywords.count(word) || first_word(l.substr(l.find(word) + word.size())).empty())
      mismatch(at, "ENDIOLIST;", shown(word));
  }
  if (at_end_) return;
  // Passed over as raw text: a comment opened there is not one to the reader.
  std::string next;
  int at = line_;
  line(next, at, false);
  const std::string word = first_word(next);
  const char* keyword = parent ? "NETWORK;" : "ENDMODULE;";
  if (word != keyword) mismatch(at, keyword, word.empty() ? "an empty line" : shown(word));
}

// Instance lines "NAME MODULE net ... net;" up to ENDNETWORK;.
void Walk::network() {
  for (;;) {
    std::string instance, module_name;
    if (!token(instance)) {
      mismatch(line_, "ENDNETWORK;", "the end of the file");
      return;
    }
    if (instance == "ENDNETWORK;") break;
    const int instance_line = token_line_;
    if (instance.back() == ';') mismatch(token_line_, "ENDNETWORK;", shown(instance));
    if (!token(module_name)) return;
    for (std::string net; token(net);) {
      if (net == "ENDNETWORK;" || net == "ENDMODULE;") {
        mismatch(instance_line, "';' ending the instance line of " + shown(instance), shown(net));
        return;
      }
      if (net.back() == ';') break;
    }
  }
  std::string end;
  if (!token(end)) {
    mismatch(line_, "ENDMODULE;", "the end of the file");
  } else if (end != "ENDMODULE;") {
    mismatch(token_line_, "ENDMODULE;", shown(end));
  }
}

Keyword_Report Walk::run() {
  try {
    for (;;) {
      std::string t;
      if (!token(t)) break;
      if (t != "MODULE") mismatch(token_line_, "MODULE", shown(t));
      if (module()) break;  // the parent module ends the reading
    }
  } catch (const Stop&) {
  }
  return report_;
}

}  // namespace

std::string Keyword_Report::problem() const {
  if (line == 0) return "";
  return "expected " + expected + ", found " + found;
}

Keyword_Report check_keywords(const std::string& text) { return Walk(text).run(); }
