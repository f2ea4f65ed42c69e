/*
 * Hands the command line to morvane_main and returns its status.
 */
#include "fplan/morvane.h"

int main(int argc, char** argv) { return morvane_main(argc, argv); }
