// Handlers of the statistics and dashboard commands.
#include "ipc/dispatch.hpp"

namespace telka_desktop_lib::ipc {

void register_stats_handlers(Registry& reg) {
    (void)reg;
}

}  // namespace telka_desktop_lib::ipc
