#pragma once

// The commands of norvel-devsim, the control tool of the simulated devices.

#include <iosfwd>
#include <string>
#include <vector>

namespace Devsim {

// Runs one command line (without the program name), writing results to out
// and problems to err. Returns the exit status: 0 done, 1 failed, 2 misused.
int RunDevsimTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace Devsim
