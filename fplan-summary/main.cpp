// fplan-summary: merges the --json summaries of many fplan commands (say,
// from several hosts) into one table, a row per design, mode and outline.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "errors/exit_status.h"
#include "fplan-cli/options.h"
#include "fplan-cli/summary.h"

namespace {

// The three vectors grow together, one entry per run, so their sizes agree. The best_ fields mean
// something only once has_best is set, which takes a run that fits.
struct Row {
  std::vector<double> dead, wire, cpu;
  int fit = 0;
  double best_dead = 0;
  double best_wire = 0;  // design units: decimal on a design of a finer grid
  long long best_seed = 0;
  std::string best_file;
  bool has_best = false;
};

// Directories are dropped so that one design read from different paths on different hosts lands in
// one row: "/a/n10" and "b/n10" both become "n10".
std::string design_of(const std::string& input) { return input.substr(input.find_last_of('/') + 1); }

}  // namespace

int main(int argc, char** argv) {
  using nlohmann::json;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::cout << "Usage: fplan-summary FILE.json...\n"
                   "Merges summaries written by fplan --json into one table: a row per design, mode and\n"
                   "outline, with the runs' fit share, min / median / max dead space, median wire and\n"
                   "CPU time, and the best run (lowest dead space among the fitting runs) with its seed\n"
                   "and file.\n";
      return EXIT_DONE;
    }
    if (a == "-V" || a == "--version") {
      std::cout << "fplan-summary (" << kFplanVersion << ")\n";
      return EXIT_DONE;
    }
    // A lone "-" has size 1 and passes as a file name.
    if (a.size() > 1 && a[0] == '-') {
      std::cerr << "fplan-summary: unknown option '" << a << "' (try --help)\n";
      return EXIT_INPUT;
    }
    files.push_back(a);
  }
  if (files.empty()) {
    std::cerr << "fplan-summary: no summary file given (try --help)\n";
    return EXIT_INPUT;
  }
  // design, mode, outline -> row
  std::map<std::tuple<std::string, std::string, std::string>, Row> rows;
  // Any unreadable file ends the program here, before the first line of the table is printed, so
  // no partial table appears.
  for (const std::string& f : files) {
    std::ifstream in(f);
    if (!in) {
      std::cerr << "fplan-summary: " << f << ": cannot be opened\n";
      return EXIT_INPUT;
    }
    try {
      const json j = json::parse(in);
      std::string outline = "-";
      if (const json& ol = j.at("options").at("outline"); !ol.is_null()) {
        char s[64];
        // This text is part of the row's key: outlines that agree to six significant digits share
        // a row.
        std::snprintf(s, sizeof s, "%.6gx%.6g", ol.at("width").get<double>(), ol.at("height").get<double>());
        outline = s;
      }
      // The row is created by the first file with this key and extended by later ones; a file
      // without runs can leave it empty.
      Row& row = rows[{design_of(j.at("input").get<std::string>()), j.at("mode").get<std::string>(), outline}];
      for (const json& r : j.at("runs")) {
        const double dead = r.at("dead_space").get<double>();
        const bool fits = r.at("fits_outline").get<bool>();
        row.dead.push_back(dead);
        row.wire.push_back(r.at("wire").get<double>());
        row.cpu.push_back(r.at("cpu_seconds").get<double>());
        row.fit += fits ? 1 : 0;
        // The strict comparison keeps the earliest run on a tie, in the order of the arguments and
        // then of the runs.
        if (fits && (!row.has_best || dead < row.best_dead)) {
          row.has_best = true;
          row.best_dead = dead;
          row.best_wire = r.at("wire").get<double>();
          row.best_seed = r.at("seed").get<long long>();
          row.best_file = f;
        }
      }
    } catch (const json::parse_error& e) {
      // parse_error derives from json::exception, so its handler has to come first to keep the
      // byte position in the message.
      std::cerr << "fplan-summary: " << f << ": not JSON (byte " << e.byte << ")\n";
      return EXIT_INPUT;
    } catch (const json::exception&) {
      std::cerr << "fplan-summary: " << f << ": not an fplan summary (a key is missing or of another kind)\n";
      return EXIT_INPUT;
    }
  }
  // The column widths match those of the row format below; change both together.
  std::printf("%-16s %-6s %-19s %5s %6s %22s %12s %8s  %s\n", "design", "mode", "outline", "runs", "fit%",
              "dead% min/median/max", "wire median", "cpu med", "best: dead% wire seed file");
  // The map yields rows sorted as text by design, then mode, then outline.
  for (const auto& [key, row] : rows) {
    const auto& [design, mode, outline] = key;
    // An empty row would make min_element return end() and the fit share divide by zero.
    if (row.dead.empty()) continue;
    char dead[64];
    std::snprintf(dead, sizeof dead, "%.2f/%.2f/%.2f", *std::min_element(row.dead.begin(), row.dead.end()),
                  median(row.dead), *std::max_element(row.dead.begin(), row.dead.end()));
    // The fit share counts all runs, so three fitting out of four print 75.0, while the dead space
    // figures are printed as read, without scaling.
    std::printf("%-16s %-6s %-19s %5zu %6.1f %22s %12.0f %8.2f  ", design.c_str(), mode.c_str(), outline.c_str(),
                row.dead.size(), 100.0 * row.fit / static_cast<double>(row.dead.size()), dead, median(row.wire),
                median(row.cpu));
    if (row.has_best)
      std::printf("%.2f %.15g %lld %s\n", row.best_dead, row.best_wire, row.best_seed, row.best_file.c_str());
    else
      std::printf("none fits\n");
  }
  return EXIT_DONE;
}
