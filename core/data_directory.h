// Where the configuration file, the seen lists and the caches live. The window and
// plexaro-cli both ask here, so they always agree.
#pragma once

#include <functional>
#include <string_view>

#include "web/text.h"

namespace plexaro {

// What the choice depends on; every directory ends in a separator.
struct DataDirectorySetting {
  Text given;               // from --dir; empty when not given
  Text programDirectory;    // the running executable's directory
  Text installedDirectory;  // where an installed copy's executable lives; empty: unknown
  // The environment: nullptr when the variable is unset.
  const char* xdgDataHome = nullptr;
  const char* home = nullptr;
  std::function<bool(std::string_view directory)> writable;
};

// --dir wins; then the program's own directory when it is writable (a build tree, a
// portable copy) and not the installed location (which root could write); else
// $XDG_DATA_HOME/plexaro, where an unset, empty or relative XDG_DATA_HOME means
// $HOME/.local/share.
Text ChooseDataDirectory(const DataDirectorySetting& setting);

// The choice for this process, `given` being --dir's value (empty when absent). A
// per-user directory is created; false (with `directory` set) when that fails.
bool ResolveDataDirectory(const Text& given, std::string_view installedDirectory, Text& directory);

}  // namespace plexaro
