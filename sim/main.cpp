// mcs48sim: runs an MCS-48 or UPI-41A program image and checks its results.
#include "sim/front.h"

int main(int argc, char** argv) { return sim::Main(argc, argv); }
