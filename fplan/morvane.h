// The area floorplanner: command line and annealing run.
#pragma once

#include <string>

#include "fplan/clo_red.h"

struct Morvane_Options {
  std::string filename;
  int times = 10;
  float init_temp = 0.9f;
  float term_temp = 0.5f;
  float temp_scale = 0.95f;
  float cvg_r = 0.999f;
};

/// Parses the positional arguments into `opt`. Returns false after writing
/// one line that names the unusable parameter and its accepted range.
bool parse_morvane_args(int argc, char** argv, Morvane_Options& opt);

/// The whole program: banner, usage or run; returns the exit status.
int morvane_main(int argc, char** argv);

/// Anneals fp by area; on return fp holds the best placement found.
void SA_Floorplanning(Clo_Red_Graph& fp, float P, float r, float Term_T, float conv_rate, int k);
/// Random walk of fp.size() * times moves; the average rise per rising move.
float Random_Floorplanning(Clo_Red_Graph& fp, int times);
