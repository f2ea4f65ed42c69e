// Malformed module files through both real programs: each file is either
// taken (and the run completes) or refused with one line naming the problem
// and the input-error status, and the programs then leave no files behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "program_run.h"
#include "test_files.h"
#include "work_dir.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// A run that finishes exits with 1, not 0, so a status of 0 fails the check in both the taken and
// the refused cases.
constexpr int kCompleted = 1;
constexpr int kInputError = 2;
// The tests use this text as an exact prefix of what morvane prints, even when the input is
// refused. What quenlix prints is compared with the part after it, so the length of this string
// decides where the message starts.
const std::string kBanner = "Floorplanning Version:08/21/00_12:41:00\n";

// What one run left behind. The status stays at -1 until run_in fills it, a value no exit status
// can have.
struct Shell_Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Returns the bytes unchanged. A file that is absent or can't be opened gives an empty string and
// no error, so a caller that needs the file must check the content.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `command` in `dir` with standard output and error captured.
Shell_Outcome run_in(const fs::path& dir, const std::string& command) {
  // The quotes keep a folder path with spaces in one piece, and && stops the command from running
  // elsewhere if cd fails. The redirections are relative, so both captures land in the folder and
  // can be read from there afterwards.
  const std::string line = "cd '" + dir.string() + "' && " + command + " >out.txt 2>err.txt";
  const int ws = std::system(line.c_str());
  Shell_Outcome r;
  // std::system returns a wait status, which must be taken apart before it can be compared with an
  // exit code. A shell ended by a signal gives 128 plus the signal number, the same form shells
  // use for a command that a signal ended: signal 11 gives 139.
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  r.out = slurp(dir / "out.txt");
  r.err = slurp(dir / "err.txt");
  // Both captures are deleted once read, so the folder then holds just the input and whatever the
  // program itself wrote.
  fs::remove(dir / "out.txt");
  fs::remove(dir / "err.txt");
  return r;
}

// A fresh, empty working folder per case.
class Scratch {
 public:
  // The process id keeps test processes running side by side out of each other's folders, and the
  // tag separates the cases within one process. Deleting the folder first clears what an earlier
  // process with the same id may have left.
  explicit Scratch(const std::string& tag) {
    path_ = fs::temp_directory_path() / ("fplan_malformed_" + std::to_string(::getpid()) + "_" + tag);
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() {
    // With an error code, a failed removal is ignored instead of thrown; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy would name the same folder, and whichever object died first would delete it under the
  // other.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string module(const std::string& name_token, const std::string& corners, const std::string& io = "") {
  return "MODULE " + name_token + "\n TYPE GENERAL;\n DIMENSIONS " + corners + ";\n IOLIST;\n" + io +
         " ENDIOLIST;\nENDMODULE;\n";
}

std::string parent(const std::string& network = "") {
  return "MODULE top;\n TYPE PARENT;\n DIMENSIONS 0 0 0 100 100 100 100 0;\n IOLIST;\n  p PI 0 5 1 METAL2;\n"
         " ENDIOLIST;\n NETWORK;\n" +
         network + " ENDNETWORK;\nENDMODULE;\n";
}

// Two modules on one net with the pad: a complete, valid file.
std::string valid() {
  return module("a;", "0 0 0 20 40 20 40 0", "  P_0 B 0 10 1 METAL2;\n") +
         module("b;", "0 0 0 30 30 30 30 0", "  P_0 B 30 15 1 METAL2;\n") + parent("  C_0 a p;\n  C_1 b p;\n");
}

// Each line end becomes two bytes but stays one line, so the text keeps its line count.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? "\r\n"s : std::string(1, c);
  return out;
}

// What stands at f.yal when the programs start: a file with the case's text, a folder of that
// name, or nothing.
enum class Kind { text, directory, missing };

// The text is used for Kind::text alone. A message may hold an inner line end but has none at its
// close, since the test counts that one separately.
struct Case {
  const char* what;
  std::string text;
  std::string message;  // empty: the file is taken
  Kind kind = Kind::text;
};

}  // namespace

TEST(Malformed, EachFileIsTakenOrRefusedWithItsMessageByBothPrograms) {
  const std::string unit = module("a;", "0 0 0 10 10 10 10 0", "  P_0 B 0 0 1 METAL2;\n");
  const std::string head = "MODULE a;\n TYPE GENERAL;\n DIMENSIONS ";
  // Length cases go one past the limit: 40 characters against 39, 20 against 19, and an IO line of
  // 16 + 84 = 100 against 99. In the range cases for outline and sum each number fits an int by
  // itself; the outline spans 4294967295, and the two modules add up to 4000000002.
  const Case cases[] = {
      {"empty", "", "f.yal:1: empty file: no module found"},
      {"white space only", " \n\t \n\n", "f.yal:4: empty file: no module found"},
      {"cut off before the name", "MODULE", "f.yal:1: file ends inside a module header"},
      {"cut off in the header", "MODULE a;\n TYPE", "f.yal:2: file ends inside module 'a' before its ENDIOLIST;"},
      {"cut off in the outline", head + "0 0 0 10\n", "f.yal:4: file ends inside module 'a' before its ENDIOLIST;"},
      {"cut off in the IO list", unit.substr(0, unit.find(" ENDIOLIST;")),
       "f.yal:6: file ends inside module 'a' before its ENDIOLIST;"},
      {"cut off in the parent's IO list", unit + parent().substr(0, parent().find(" ENDIOLIST;")),
       "f.yal:13: file ends inside module 'top' before its ENDIOLIST;"},
      {"cut off in the network", unit + parent().substr(0, parent().find(" ENDNETWORK;")) + "  C_0 a", ""},
      {"missing PARENT", unit, "f.yal:8: no PARENT module: the last module of the file must have TYPE PARENT;"},
      {"word as corner", head + "0 0 0 ten 10 10 10 0;\n", "f.yal:3: expected an integer corner of module 'a', found 'ten'"},
      {"exponent as corner", head + "0 0 0 1e3 10 10 10 0;\n", "f.yal:3: expected an integer corner of module 'a', found 'e3'"},
      {"corner past int", head + "0 0 0 2147483648 10 10 10 0;\n",
       "f.yal:3: corner of module 'a' out of the 32-bit range: 2147483648"},
      {"outline wider than int", head + "-2147483648 0 -2147483648 1 2147483647 1 2147483647 0;\n",
       "f.yal:3: outline of module 'a' is wider or taller than the int range"},
      {"pin coordinate past int", module("a;", "0 0 0 1 1 1 1 0", "  P_0 B 0 -9999999999 1 M;\n"),
       "f.yal:5: pin coordinate of module 'a' out of the 32-bit range"},
      {"modules too large together",
       module("a;", "0 0 0 2000000000 1 2000000000 1 0") + module("b;", "0 0 0 1 2000000000 1 2000000000 0") + parent(),
       "modules too large: their widths and heights add up past 2147483647"},
      {"over-long token", "MODULE a;\n TYPE " + std::string(40, 't') + "\n", "f.yal:2: token longer than 39 characters"},
      {"over-long name", module(std::string(20, 'n') + ";", "0 0 0 1 1 1 1 0") + parent(),
       "f.yal:1: module name longer than 19 characters"},
      {"over-long IO-list line", module("a;", "0 0 0 1 1 1 1 0", "  P_0 B 0 0 1 M;" + std::string(84, ' ') + "\n"),
       "f.yal:5: IO-list line longer than 99 characters"},
      {"unknown module in the network", unit + parent("  C_0 nosuch p;\n"),
       "can't find suitable module name!\nf.yal:15: unknown module 'nosuch'"},
      {"only the parent", parent(), "f.yal: nothing to place: the file holds only the parent module 'top'"},
      {"one flat module", module("a;", "0 0 0 0 10 0 10 0") + parent(),
       "f.yal: nothing to place: module 'a' has a zero width or height (10 x 0)"},
      {"every module flat or thin",
       module("a;", "0 0 0 20 0 20 0 0") + module("b;", "0 0 0 0 30 0 30 0") + module("c;", "5 5 5 5 5 5 5 5") +
           parent(),
       "f.yal: nothing to place: all 3 modules have a zero width or height, the first 'a' (0 x 20)"},
      {"one real module among flat ones", module("a;", "0 0 0 20 0 20 0 0") + unit + parent(), ""},
      {"binary bytes", "\x01\x02\xff\xfe MODULE\x01 \x80\x81;\n\x7f"s,
       "f.yal:2: file ends inside module 'MODULE' before its ENDIOLIST;"},
      {"NUL bytes", std::string(64, '\0'), "f.yal:1: token longer than 39 characters"},
      {"open comment", "/* MODULE a;\n", "f.yal:1: comment not closed"},
      {"CRLF line ends", crlf(valid()), ""},
      {"valid", valid(), ""},
      {"a directory", "", "unable to open file: f.yal\nf.yal: Is a directory", Kind::directory},
      {"no such file", "", "unable to open file: f.yal\nf.yal: No such file or directory", Kind::missing},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch dir("case" + std::to_string(index++));
    const fs::path file = dir.path() / "f.yal";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before either program opens it.
    if (c.kind == Kind::text) std::ofstream(file, std::ios::binary) << c.text;
    if (c.kind == Kind::directory) fs::create_directory(file);

    // Both programs run in the same folder, one after the other. The relative name makes their
    // messages begin with plain f.yal, as the table expects.
    const Shell_Outcome m = run_in(dir.path(), std::string("'") + test_files::morvane_exe() + "' f.yal 1");
    const Shell_Outcome q = run_in(dir.path(), std::string("'") + test_files::quenlix_exe() + "' f.yal a 1");
    EXPECT_EQ(m.err, "");
    EXPECT_EQ(q.err, "");
    // Looked up after both runs, so a result file from either program counts.
    const bool has_res = fs::exists(dir.path() / "f.yal_final.res");
    EXPECT_FALSE(fs::exists(dir.path() / "f.yal_final.out"));  // default targets never qualify
    if (c.message.empty()) {
      EXPECT_EQ(m.status, kCompleted) << m.out.substr(0, 500);
      EXPECT_NE(m.out.find("\nBest Area="), std::string::npos);
      EXPECT_EQ(q.status, kCompleted) << q.out.substr(0, 500);
      const std::string res = slurp(dir.path() / "f.yal_final.res");
      // A missing file was read as an empty string; its count of 0 ends the test before back() is
      // called on it.
      EXPECT_TRUE(std::count(res.begin(), res.end(), '\n') == 1 && res.back() == '\n') << "one result line: " << res;
      continue;
    }
    // The banner, then exactly one line holding the message.
    EXPECT_EQ(m.status, kInputError);
    // Without the banner the rest can't be cut out, and substr would throw if the output were
    // shorter than the banner. The case is therefore recorded as failed and left here.
    if (m.out.compare(0, kBanner.size(), kBanner) != 0) {
      ADD_FAILURE() << "no banner first: " << m.out.substr(0, 500);
      continue;
    }
    const std::string m_line = m.out.substr(kBanner.size());
    EXPECT_NE(m_line.find(c.message), std::string::npos) << m_line;
    // A message with one inner line end, such as the one for the unknown module, must give two
    // line ends in all.
    EXPECT_EQ(std::count(m_line.begin(), m_line.end(), '\n'), 1 + std::count(c.message.begin(), c.message.end(), '\n'))
        << m_line;
    EXPECT_EQ(m_line.back(), '\n');
    EXPECT_EQ(q.status, kInputError);
    // quenlix prints no banner, so its whole output must equal what morvane printed after its own.
    EXPECT_EQ(q.out, m_line);
    EXPECT_FALSE(has_res);
  }
}

// A missing file and a network naming an unknown module, through both
// programs with arguments that would otherwise start a run: the reader's
// exact message (after morvane's banner), the input-error status, and no
// file written in the working directory.
TEST(Malformed, ReaderErrorsEndBeforeAnyFileIsWritten) {
  Work_Dir dir;
  std::ofstream(dir / "unknown.yal", std::ios::binary)
      << "MODULE a;\n TYPE GENERAL;\n DIMENSIONS 0 0 0 10 10 10 10 0;\n IOLIST;\n  P_0 B 0 5 1 METAL2;\n"
         " ENDIOLIST;\nENDMODULE;\nMODULE top;\n TYPE PARENT;\n DIMENSIONS 0 0 0 50 50 50 50 0;\n IOLIST;\n"
         " ENDIOLIST;\n NETWORK;\n  C_0 a n1;\n  C_1 nosuch n1;\n ENDNETWORK;\nENDMODULE;\n";
  const struct {
    const char* exe;
    std::string printed_first;
    std::vector<std::string> params;  // after the file name
  } programs[] = {
      {test_files::morvane_exe(), kBanner, {}},
      {test_files::quenlix_exe(), "", {"a", "1", "4", "150", "2147483647", "2147483647"}},
  };
  // Here the whole output is compared, so these messages carry their closing line end.
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"absent.yal", "unable to open file: absent.yal\nabsent.yal: No such file or directory\n"},
      {"unknown.yal", "can't find suitable module name!\nunknown.yal:15: unknown module 'nosuch'\n"},
  };
  // All runs share one folder, so a file left by one of them also fails the checks of the runs
  // after it.
  for (const auto& p : programs)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p.exe) + " " + c.file);
      std::vector<std::string> args{c.file};
      args.insert(args.end(), p.params.begin(), p.params.end());
      const Outcome r = run_program(p.exe, dir.path(), args);
      EXPECT_EQ(r.status, kInputError);
      EXPECT_EQ(r.out, p.printed_first + c.message);
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"unknown.yal"});
    }
}
