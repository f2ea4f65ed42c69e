/*
 * Hands the command line to quenlix_main and returns its status.
 */
#include "mixed/quenlix.h"
int main(int argc, char** argv) { return quenlix_main(argc, argv); }
