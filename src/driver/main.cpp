/*
 * Hands the platform's argument list to the batch run and returns its status.
 */
#include "driver/batch.h"
#include "platform/platform.h"

int main(int argc, char** argv) { return runBatch(platform::commandLineArguments(argc, argv)); }
