// The two start-up queries the window needs before the command dispatcher is
// connected: `store_fatal` and `store_health`. Replaced by the dispatcher's own
// handlers as soon as it lands; nothing else belongs here.
#pragma once

#include <memory>

#include "desktop/bridge.hpp"
#include "lib.hpp"

namespace telka_desktop_lib::desktop {

Dispatcher interim_dispatcher(std::shared_ptr<AppState> state);

}  // namespace telka_desktop_lib::desktop
