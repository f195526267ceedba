/*
 * Hands the command line's arguments to runPack and exits with its status.
 */
#include "driver/pack_run.h"
#include "platform/platform.h"

int main(int argc, char** argv) { return runPack(platform::commandLineArguments(argc, argv)); }
