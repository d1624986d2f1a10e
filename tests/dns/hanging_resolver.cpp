// A name lookup that hangs, for tests: getaddrinfo for "hang.test" and every name under it
// sleeps kHangSeconds and then fails, as a resolver that never answers would; every other
// name goes to the system's getaddrinfo. Linked into the DNS test program, and built as a
// library to preload into plexaro-cli.
#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <string_view>

namespace {

constexpr unsigned kHangSeconds = 30;

bool UnderHangingDomain(std::string_view name) {
  constexpr std::string_view kDomain = "hang.test";
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name == kDomain) return true;
  return name.size() > kDomain.size() && name.ends_with(kDomain) &&
         name[name.size() - kDomain.size() - 1] == '.';
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
  if (node && UnderHangingDomain(node)) {
    sleep(kHangSeconds);
    return EAI_AGAIN;
  }
  using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const auto system = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return system ? system(node, service, hints, result) : EAI_FAIL;
}
