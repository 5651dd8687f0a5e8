// The whole link: the command line, the stages in order, the outputs and
// the messages. Returns the exit status.
#pragma once
#include <string>
#include <vector>

namespace linker {

int RunLinker(const std::vector<std::string>& arguments);

}  // namespace linker
