// exchange-sim: plays the exchange's web server on loopback for demos and tests.

#include "program.h"

int main(int argc, char** argv) { return sim::runProgram(argc, argv, MW_SIM_VERSION); }
