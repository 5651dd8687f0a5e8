// mcs48link: links MCS-48 object files into a ROM image and a map.
#include <string>
#include <vector>

#include "link/link.h"

int main(int argc, char** argv) { return linker::RunLinker(std::vector<std::string>(argv + 1, argv + argc)); }
