// Hands the page's command calls to the command dispatcher.
#pragma once

#include <memory>

#include "desktop/bridge.hpp"
#include "ipc/dispatch.hpp"

namespace telka_desktop_lib::desktop {

Dispatcher link_dispatcher(std::shared_ptr<ipc::Dispatcher> d);

}  // namespace telka_desktop_lib::desktop
