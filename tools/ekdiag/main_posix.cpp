// ekdiag entry point on Linux: arguments are already UTF-8.
#include "ekdiag.h"

int main(int argc, char** argv) { return ekdiagMain(Args(argv + 1, argv + argc)); }
