// The local socket a running window listens on, one per data directory: a second start
// of the window hands over to it, and plexaro-cli looks for it before monitoring the
// same directory.
#pragma once

#include "web/text.h"

namespace plexaro {

// $XDG_RUNTIME_DIR/plexaro-<hash>.socket (or /tmp/plexaro-<uid>-<hash>.socket without a
// runtime directory), <hash> naming the directory's canonical path, so every spelling of
// one directory meets the same socket.
std::string InstanceSocketPath(const Text& dataDirectory);

// True when something accepts connections on the directory's socket: a window runs there.
bool InstanceRunning(const Text& dataDirectory);

}  // namespace plexaro
