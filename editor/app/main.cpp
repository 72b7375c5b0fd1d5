/*
 * Passes the arguments to runEditor and returns its exit code.
 */
#include "startup.h"

int main(int argc, char **argv) { return orvel::editor::runEditor(argc, argv); }
