/*
 * Hands the platform's command-line arguments to runBank, whose result becomes the exit status.
 */
#include "driver/bank_run.h"
#include "platform/platform.h"

int main(int argc, char** argv) { return runBank(platform::commandLineArguments(argc, argv)); }
