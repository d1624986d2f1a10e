// The subcommands of plexaro-cli. Each takes the arguments after its name and returns
// the process's exit status; errors are printed to stderr.
#pragma once

#include <string>
#include <vector>

#include "web/text.h"

namespace plexaro {

using Arguments = std::vector<std::string>;

int RunParseCommand(const Arguments& arguments);
int RunMonitorCommand(const Arguments& arguments);
int RunExtractCommand(const Arguments& arguments);
int RunReadCommand(const Arguments& arguments);

// The data directory of --dir's value `given` (empty when absent), chosen as the window
// chooses it; a per-user directory is created.
Text DataDirectoryOf(const Text& given);

// The exit status of a read whose page could not be read (the failure text was shown).
inline constexpr int kPageNotRead = 3;

// Prints "plexaro-cli: <message>" to stderr and returns 2 (bad usage).
int UsageError(const std::string& message);

}  // namespace plexaro
