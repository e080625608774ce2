// The environment as the programs read it and hand it to a child.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The value of `name`, or "" when it is not set (as the run time's GetEnv).
std::string GetEnv(std::string_view name);

// An environment block: "NAME=value" entries.
using Environment = std::vector<std::string>;
Environment CurrentEnvironment();
// `env` with `name` set to `value` (replaced where it was, added at the end
// where it was not).
Environment EnvironmentWith(Environment env, std::string_view name, std::string_view value);

}  // namespace pc
