/*
 * Picks the directory that holds per-user data. ChooseDataDirectory makes the decision from a
 * DataDirectorySetting alone, so tests can feed it any values. ResolveDataDirectory fills that
 * setting from the environment, the passwd entry and an access() check, then creates the chosen
 * directory when it is per-user.
 */
#include "core/data_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "web/files.h"

namespace plexaro {
namespace {

// Appends the separator only when it is missing, so "a" and "a/" both give "a/", and the equality
// test against the program directory lines up.
Text WithSeparator(Text directory) {
  if (!directory.ends_with(kPathSeparator)) directory += kPathSeparator;
  return directory;
}

bool IsAbsolute(const char* path) {
  return path && path[0] == kPathSeparator;
}

// The user's home when HOME is not set (a service started without a login).
const char* PasswordHome() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry ? entry->pw_dir : nullptr;
}

}  // namespace

Text ChooseDataDirectory(const DataDirectorySetting& setting) {
  // --dir is returned without any writability check, and it is not created later.
  if (!setting.given.empty()) return WithSeparator(setting.given);
  const Text& program = setting.programDirectory;
  bool installed =
      !setting.installedDirectory.empty() && program == WithSeparator(setting.installedDirectory);
  if (!installed && setting.writable(program)) return program;
  Text base;
  // An unset, empty or relative XDG_DATA_HOME fails this test and falls back to HOME. With neither
  // HOME nor a passwd entry, the base becomes "/.local/share/".
  if (IsAbsolute(setting.xdgDataHome)) {
    base = WithSeparator(TextPath(setting.xdgDataHome));
  } else {
    base = WithSeparator(TextPath(setting.home ? setting.home : "/")) + ".local/share/";
  }
  return base + "plexaro/";
}

bool ResolveDataDirectory(const Text& given, std::string_view installedDirectory, Text& directory) {
  DataDirectorySetting setting;
  setting.given = given;
  setting.programDirectory = RunDirectory();
  setting.installedDirectory = Text(installedDirectory);
  setting.xdgDataHome = std::getenv("XDG_DATA_HOME");
  setting.home = std::getenv("HOME");
  if (!setting.home) setting.home = PasswordHome();
  setting.writable = [](std::string_view path) {
    return ::access(FsPath(path).c_str(), W_OK) == 0;
  };
  directory = ChooseDataDirectory(setting);
  // Only a per-user directory is created; --dir and the program directory are returned as they
  // are.
  if (!given.empty() || directory == setting.programDirectory) return true;
  return MakeDirectories(directory);
}

}  // namespace plexaro
