// The area-and-wire floorplanner: its tuning values, command line and result
// log around the search of search/search.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fplan/clo_red.h"
#include "search/search.h"

// The tuning values of a run's search.
struct Quenlix_Tuning {
  int hill_climb_stage = 4;  // temperature steps of hill climbing
  float avg_ratio = 150;     // sampled average rise / avg_ratio = estimate
  float lamda = 1.3f;        // cooling factor
  float alpha = 0.6f;        // area weight
  float beta = 0.4f;         // wire weight
};

struct Quenlix_Options {
  std::string filename;
  char mode = 'a';
  int times = 10;
  int hill_climb_stage = 4;
  float avg_ratio = 150;
  long long target_cost_A = -1;
  long long target_cost_W = -1;
  float init_temp = 0.9f;
  float term_temp = 0.3f;
  float temp_scale = 0.9f;
  float cvg_r = 0.98f;
};

/// The search with the tuning values `tuning`; ends with its alpha and beta
/// at the weights of the temperature steps. Its cooling adapts to the
/// costs it meets: it takes no fixed temperature scale.
void SA_Floorplanning(Clo_Red_Graph& fp, Quenlix_Tuning& tuning, float P, float Term_T, float conv_rate, int k,
                      char mode);

/// The whole program; returns the exit status.
int quenlix_main(int argc, char** argv);
