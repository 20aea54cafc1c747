/*
 * Runs the gadget on the build's configuration address and returns its exit code.
 */
#include "build_config.h"
#include "main/gadget_main.h"

int main(int argc, char** argv) { return mw::runGadget(argc, argv, mw::build::kConfigUrl); }
