/*
 * Hands the command line to RunApp and returns its exit status.
 */
#include "app/app.h"

int main(int argc, char** argv) { return marksman::RunApp(argc, argv); }
