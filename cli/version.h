// The version of the tool chain, printed by every program's --version.
#pragma once

inline constexpr const char* ToolChainVersion = "1.1.0";
