// Hands the page's command calls to the command dispatcher.
#pragma once

#include <future>
#include <memory>

#include "desktop/bridge.hpp"
#include "ipc/dispatch.hpp"

namespace telka_desktop_lib::desktop {

Dispatcher link_dispatcher(std::shared_ptr<ipc::Dispatcher> d);
// The same, for a dispatcher still being made (the back end starts beside the
// window): the first call waits until it is ready.
Dispatcher link_dispatcher(std::shared_future<std::shared_ptr<ipc::Dispatcher>> d);

}  // namespace telka_desktop_lib::desktop
