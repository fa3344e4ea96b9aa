// The application log ("vorla.log" in the logs folder, 4 MiB per file), with
// module-path targets. Writing never fails its caller.
#pragma once

#include <functional>
#include <string_view>

namespace telka_desktop_lib::commands {

enum class LogLevel { Error, Warn, Info };

void app_log(LogLevel level, std::string_view target, std::string_view text);

// Tests capture the log here instead of the file; pass nullptr to restore.
using LogHook = std::function<void(LogLevel, std::string_view target, std::string_view text)>;
void set_app_log_hook(LogHook hook);

}  // namespace telka_desktop_lib::commands
