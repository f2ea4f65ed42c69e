// Numeric parameters of morvane and quenlix are numbers from their first
// character to their last: anything else is refused with the parameter's
// one-line message and status 2 before the module file is read, and
// arguments past the last parameter are named in one warning line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "io/cli_number.h"
#include "user_run.h"
#include "work_dir.h"

namespace {

namespace fs = std::filesystem;
// The check for morvane compares its standard output from the very first character, so this line,
// newline included, has to lead both a refusal and a normal start. quenlix is checked with an
// empty banner instead.
const std::string kBanner = "Floorplanning Version:08/21/00_12:41:00\n";

// The near misses matter most here: "1O" ends in a letter O, "1e1" and "1.0" are whole in value
// but not in spelling, and a space on either side is enough to refuse. The largest long long is
// taken, while twenty nines overflow and are refused instead of being clamped.
TEST(WholeNumber, IntegersTable) {
  const struct {
    const char* text;
    bool taken;
    long long value;
  } cases[] = {
      {"10", true, 10},        {"-3", true, -3},      {"+7", true, 7},        {"0", true, 0},
      {"007", true, 7},        {"1O", false, 0},      {"1e1", false, 0},      {"1.0", false, 0},
      {"", false, 0},          {" 5", false, 0},      {"5 ", false, 0},       {"+", false, 0},
      {"-", false, 0},         {"+-5", false, 0},     {"abc", false, 0},      {"0x10", false, 0},
      {"99999999999999999999", false, 0},             {"9223372036854775807", true, 9223372036854775807LL},
  };
  for (const auto& c : cases) {
    // A marker that no row of the table uses, so a refusal that still stored something, such as
    // the 1 at the front of "1e1", shows up in the second check.
    long long v = -12345;
    EXPECT_EQ(whole_int(c.text, v), c.taken) << '"' << c.text << '"';
    EXPECT_EQ(v, c.taken ? c.value : -12345) << '"' << c.text << "\" leaves the value alone when refused";
  }
}

// Decimal and exponent forms are taken, hexadecimal ones are not. "1e50" is well formed but beyond
// the range of a float, so it is refused, while "1e-30" still fits.
TEST(WholeNumber, FloatsTable) {
  const struct {
    const char* text;
    bool taken;
    float value;
  } cases[] = {
      {"0.9", true, 0.9f}, {".5", true, 0.5f},  {"1e-30", true, 1e-30f}, {"+0.25", true, 0.25f},
      {"-2", true, -2.0f}, {"3", true, 3.0f},   {"1E2", true, 100.0f},   {"0.9x", false, 0},
      {"1O", false, 0},    {"", false, 0},      {" 0.5", false, 0},      {"0.5 ", false, 0},
      {"1e", false, 0},    {"e5", false, 0},    {"0x1p-1", false, 0},    {"1e50", false, 0},
      {"warm", false, 0},  {"0.9,", false, 0},
  };
  for (const auto& c : cases) {
    float v = -12345;
    EXPECT_EQ(whole_float(c.text, v), c.taken) << '"' << c.text << '"';
    // The comparison is exact, without a tolerance: the text must give the same float as the
    // literal in the table.
    EXPECT_EQ(v, c.taken ? c.value : -12345.0f) << '"' << c.text << '"';
  }
}

struct Cli_Case {
  std::vector<std::string> params;  // after the file name (quenlix: after the mode too)
  std::string refusal;              // the whole line printed, empty: taken
};

// Runs `exe` on a missing module file: a taken parameter list gets as far
// as the reader, a refused one ends before it.
void check_table(const std::string& exe, const std::vector<std::string>& lead, const std::string& banner,
                 const std::vector<Cli_Case>& cases) {
  // All cases share one folder, so a file left behind by one run fails the emptiness check of
  // every later case too.
  Work_Dir dir;
  for (const Cli_Case& c : cases) {
    std::vector<std::string> args{"absent.yal"};
    // The fixed arguments go between the file name and the parameters: with lead {"a"} and params
    // {"1O"} the program gets absent.yal a 1O.
    args.insert(args.end(), lead.begin(), lead.end());
    args.insert(args.end(), c.params.begin(), c.params.end());
    SCOPED_TRACE(exe + " " + ::testing::PrintToString(args));
    const program_run::Result r = program_run::run(exe, args, program_run::in_dir(dir.path()));
    // Status 2 is expected of both outcomes, since a taken list still ends at the missing file.
    // Only the printed line tells them apart.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "");
    const std::string line = c.refusal.empty() ? "unable to open file: absent.yal\n" : c.refusal + "\n";
    // Compares just the start of the output, because a run that reaches the reader is not held to
    // silence after its message. A refused run is, by the full comparison below.
    EXPECT_EQ(r.out.substr(0, banner.size() + line.size()), banner + line);
    if (!c.refusal.empty()) {
      EXPECT_EQ(r.out, banner + line);
    }
    EXPECT_TRUE(fs::is_empty(dir.path())) << "a refused run writes nothing";
  }
}

TEST(CliNumbers, MorvaneReadsEveryNumberWhole) {
  // The refusal of times puts the value in quotes, while the other morvane messages in this table
  // print it bare.
  const std::string t = "times must be an integer from 1 to 1000000, got ";
  const std::vector<Cli_Case> cases = {
      {{"1O"}, t + "\"1O\""},
      {{"1e1"}, t + "\"1e1\""},
      {{"10.5"}, t + "\"10.5\""},
      {{" 10"}, t + "\" 10\""},
      {{"10", "0.9x"}, "inital-temp must lie strictly between 0 and 1, got 0.9x"},
      {{"10", "O.9"}, "inital-temp must lie strictly between 0 and 1, got O.9"},
      {{"10", "0.9", "0.5f"}, "terminal-temp must be greater than 0, got 0.5f"},
      {{"10", "0.9", "0.5", "0,95"}, "temp-scale must lie strictly between 0 and 1, got 0,95"},
      {{"10", "0.9", "0.5", "0.95", "abc"}, "convergence-ratio must be a number, got abc"},
      {{"10", "0.9", "0.5", "0.95", "0.999%"}, "convergence-ratio must be a number, got 0.999%"},
      {{"+10", "9e-1", ".5", "0.95", "1"}, ""},
      {{"10", "0.9", "0.5", "0.95", "0.999"}, ""},
  };
  check_table(MORVANE_EXE, {}, kBanner, cases);
}

// Each row keeps the earlier positions valid so that the parameter under test is the first bad
// one. An empty string counts as a given parameter and is refused, and the last row shows that a
// cost beyond 32 bits and a temp-scale of "-0" are taken.
TEST(CliNumbers, QuenlixReadsEveryNumberWhole) {
  const std::string t = "times must be an integer from 1 to 1000000, got ";
  const std::string ok = "1";  // a usable value for the positions before the one tried
  const std::vector<Cli_Case> cases = {
      {{"1O"}, t + "\"1O\""},
      {{"1e1"}, t + "\"1e1\""},
      {{ok, "4x"}, "hill_climb_stage must be an integer from 0 to 100000, got \"4x\""},
      {{ok, "4", "15O"}, "avg_ratio must be a number greater than 0 and at most 1e9, got \"15O\""},
      {{ok, "4", "150", "abc"}, "target_cost_A must be an integer, got \"abc\""},
      {{ok, "4", "150", "1e9"}, "target_cost_A must be an integer, got \"1e9\""},
      {{ok, "4", "150", "-1", "-1x"}, "target_cost_W must be an integer, got \"-1x\""},
      {{ok, "4", "150", "-1", "-1", "0.9.1"}, "inital-temp must lie strictly between 0 and 1, got \"0.9.1\""},
      {{ok, "4", "150", "-1", "-1", "0.9", "0.3k"}, "terminal-temp must be greater than 0, got \"0.3k\""},
      {{ok, "4", "150", "-1", "-1", "0.9", "0.3", "O.9"}, "temp-scale must be a number, got \"O.9\""},
      {{ok, "4", "150", "-1", "-1", "0.9", "0.3", "0.9", ""}, "convergence-ratio must be a number, got \"\""},
      {{ok, "4", "150", "-1", "-1", "0.9", "0.3", "0.9", "0.98"}, ""},
      {{"+2", "0", "1e2", "-5", "123456789012", ".5", "3e-1", "-0", "1"}, ""},
  };
  check_table(QUENLIX_EXE, {"a"}, "", cases);
}

// Surplus arguments do not stop a run: the warning goes to standard error and the program still
// goes on to open the file. The two warned rows cover the singular and the plural wording.
TEST(CliNumbers, ArgumentsPastTheLastParameterGetOneWarning) {
  Work_Dir dir;
  const struct {
    std::string exe;
    std::vector<std::string> args;
    std::string warning;  // empty: none
  } cases[] = {
      {MORVANE_EXE, {"absent.yal", "10", "0.9", "0.5", "0.95", "0.999"}, ""},
      {MORVANE_EXE, {"absent.yal", "10", "0.9", "0.5", "0.95", "0.999", "7"},
       "morvane: warning: 1 argument after the last parameter ignored: '7'\n"},
      {QUENLIX_EXE, {"absent.yal", "a", "1", "4", "150", "-1", "-1", "0.9", "0.3", "0.9", "0.98"}, ""},
      {QUENLIX_EXE, {"absent.yal", "a", "1", "4", "150", "-1", "-1", "0.9", "0.3", "0.9", "0.98", "x", "-v"},
       "quenlix: warning: 2 arguments after the last parameter ignored: 'x' '-v'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe + " " + ::testing::PrintToString(c.args));
    const program_run::Result r = program_run::run(c.exe, c.args, program_run::in_dir(dir.path()));
    EXPECT_EQ(r.status, 2);
    // Compared whole, so an empty warning also demands that nothing at all is written to standard
    // error.
    EXPECT_EQ(r.err, c.warning);
    // Searched for anywhere in the output, because morvane prints its banner before this line and
    // quenlix does not.
    EXPECT_NE(r.out.find("unable to open file: absent.yal\n"), std::string::npos) << r.out;
  }
}

}  // namespace
