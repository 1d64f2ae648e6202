// The `hazardrun prefs` subcommand: list, read and write stored keys from the shell.
#pragma once

#include <string>
#include <vector>

#include "engine/store/settings_store.h"

namespace app {

// action: list | get | set | erase | reset. Returns the process exit status (2: a usage error).
// `set` writes a key of the game's catalogue only with its type, and another key only with force.
int run_prefs_tool(engine::SettingsStore& store, const std::string& action, const std::vector<std::string>& args,
                   bool force = false);

}  // namespace app
