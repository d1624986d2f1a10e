// plexaro-cli: the headless front end of Plexaro.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "core/data_directory.h"
#include "core/thread_caches.h"

namespace plexaro {
namespace {

// Writes the usage text to stdout; the caller then exits with 0, as it does for --help.
void PrintUsage() {
  std::puts(
      "Usage: plexaro-cli COMMAND [options]\n"
      "\n"
      "Plexaro watches what the web says about chosen topics.\n"
      "\n"
      "Commands:\n"
      "  monitor [--dir DIR] [--cycles N] [--json]\n"
      "      Starts monitoring the configurations of DIR/Zavrin·Plexaro.ini, as the\n"
      "      window's start button does, and prints each new hit: time, title, source,\n"
      "      keyword and address separated by tabs, or one JSON object per line with\n"
      "      --json. Stops on Ctrl-C, or once every worker has finished N polling\n"
      "      cycles. Refuses a directory a running window monitors.\n"
      "  parse FILE --source N [--keyword K] [--in-title] [--complete] [--base URL]\n"
      "      Prints the hits of a saved result page as JSON lines (title, address,\n"
      "      time), as a worker of data source N (0 web, 1 news, 2 forum, 3 WeChat)\n"
      "      with those options would read them. Addresses are made absolute against\n"
      "      URL, the address the page came from (default: the data source's search\n"
      "      page, such as http://www.sogou.com/web). A page that found nothing prints\n"
      "      nothing; the engine's verification page prints nothing and exits with 3.\n"
      "  extract FILE --mode block|group|marker-first|marker-all [--markers LIST]\n"
      "      Prints the body a saved page yields in that extraction mode; LIST holds\n"
      "      \"|\"-separated opening tags for the marker modes.\n"
      "  read URL [--dir DIR] [--timeout SECONDS]\n"
      "      Previews a page as the quick-read view does: fetches it, extracts its\n"
      "      body by the site's rule or by text density, caches it in DIR/速阅缓存\n"
      "      and prints it. The whole read, retries included, ends within SECONDS\n"
      "      (default 60); only a page that arrived whole is cached.\n"
      "  --help\n"
      "      Shows this text.\n"
      "\n"
      "DIR, unless given, is the data directory the window uses too: the program's\n"
      "directory when it is writable and not an installed copy, else\n"
      "$XDG_DATA_HOME/plexaro (~/.local/share/plexaro), made when missing.\n"
      "\n"
      "Exit status:\n"
      "  0  done (read: the page, or its cached body, was printed)\n"
      "  1  a file or directory could not be read or written\n"
      "  2  bad usage\n"
      "  3  read: the page could not be read; the failure text was printed and\n"
      "     stderr says why (no answer, time-out, cut short, too large, ...);\n"
      "     parse: the page is the search engine's verification page\n"
      "  4  monitor: a running window monitors that directory");
}

}  // namespace

// The given directory, or an empty text, goes to ResolveDataDirectory together with the install
// bin directory (with a trailing slash), which fills `directory`. An empty `given` makes
// ResolveDataDirectory choose the default described in the usage text.
Text DataDirectoryOf(const Text& given) {
  Text directory;
  ResolveDataDirectory(given, PLEXARO_INSTALL_BINDIR "/", directory);
  return directory;  // a directory that could not be made is reported by the command
}

// Returns 2, the "bad usage" status, so every command can end with return UsageError(...).
int UsageError(const std::string& message) {
  std::fprintf(stderr, "plexaro-cli: %s (see plexaro-cli --help)\n", message.c_str());
  return 2;
}

}  // namespace plexaro

int main(int argc, char** argv) {
  using namespace plexaro;
  // Only monitoring runs the hundreds of threads whose caches this saves.
  if (argc >= 2 && std::string(argv[1]) == "monitor") RestartWithoutThreadCaches(argv);
  // This check comes after the monitor restart, so it only applies when no command was given or
  // the first argument is --help or -h. Either case prints the usage and exits with 0.
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    PrintUsage();
    return 0;
  }
  std::string command = argv[1];
  // Only the arguments after the command name reach the command: "plexaro-cli read URL --timeout
  // 5" passes {"URL", "--timeout", "5"}.
  Arguments arguments(argv + 2, argv + argc);
  // Each command returns its own exit status from the usage text's table, and main passes that
  // status on as the process's.
  if (command == "parse") return RunParseCommand(arguments);
  if (command == "monitor") return RunMonitorCommand(arguments);
  if (command == "extract") return RunExtractCommand(arguments);
  if (command == "read") return RunReadCommand(arguments);
  // An unrecognised command name is bad usage, so it exits with 2 and the message names the
  // command.
  return UsageError("unknown command '" + command + "'");
}
