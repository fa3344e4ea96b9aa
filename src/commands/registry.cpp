// The central list of handler registrations (entries in handler_list.inc).
#include "ipc/dispatch.hpp"

namespace telka_desktop_lib::ipc {

#define VORLA_HANDLERS(name) void register_##name##_handlers(Registry& reg);
#include "commands/handler_list.inc"
#undef VORLA_HANDLERS

Registry make_registry() {
    Registry reg;
#define VORLA_HANDLERS(name) register_##name##_handlers(reg);
#include "commands/handler_list.inc"
#undef VORLA_HANDLERS
    return reg;
}

}  // namespace telka_desktop_lib::ipc
