// The program mcs48sim: the command line, the run and its reports around
// the machine.
#pragma once

namespace sim {

// Runs mcs48sim with these arguments; returns the exit status.
int Main(int argc, char** argv);

}  // namespace sim
