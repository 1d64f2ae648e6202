// `hazardrun analytics report [--json]` and `hazardrun analytics tail [N]`: what the local
// analytics queue in the data folder says, for a designer tuning the levels.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace app {

// `args` are the words after "analytics". Returns the exit status: 0, or 2 for a usage error.
int run_analytics_command(const std::vector<std::string>& args, const std::filesystem::path& data_dir,
                          std::ostream& out, std::ostream& err);
int run_analytics_command(const std::vector<std::string>& args, const std::filesystem::path& data_dir);

}  // namespace app
