// Places a design four times in two threads and writes the best as a .pl.
//   place DESIGN OUT.pl
#include <fplan/fplan_api.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: place DESIGN OUT.pl\n";
    return 2;
  }
  try {
    const fplan::Design design = fplan::Design::read(argv[1]);
    fplan::Options options;
    options.mode = "wire";
    options.seed = 1;
    options.effort = 2;
    options.runs = 4;
    options.jobs = 2;
    const fplan::Result result = fplan::place(design, options);
    std::cout.precision(15);  // areas and lengths in full: whole, or exact decimals
    for (const fplan::Run& run : result.runs)
      std::cout << "run " << run.run << ": area " << run.area << ", wire " << run.wire << ", cost " << run.cost << '\n';
    const fplan::Run& best = result.best_run();
    std::cout << "best: run " << best.run << ", " << best.width << " x " << best.height << ", dead space "
              << best.dead_space << " %\n";
    for (const fplan::Rect& r : best.rects)
      std::cout << r.name << ' ' << r.x << ' ' << r.y << ' ' << r.width << ' ' << r.height << ' ' << r.orientation << '\n';
    result.write_pl(argv[2]);
  } catch (const fplan::Error& e) {
    std::cerr << "place: " << e.what() << '\n';
    return e.status();
  }
}
