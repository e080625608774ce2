#include "platform/pc/environment.h"

#include <cstdlib>

extern char** environ;

namespace pc {

std::string GetEnv(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  return v ? std::string(v) : std::string();
}

Environment CurrentEnvironment() {
  Environment env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

Environment EnvironmentWith(Environment env, std::string_view name, std::string_view value) {
  std::string entry = std::string(name) + "=" + std::string(value);
  for (std::string& e : env)
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=') {
      e = entry;
      return env;
    }
  env.push_back(entry);
  return env;
}

}  // namespace pc
