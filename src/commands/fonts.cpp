// Installed fonts for the front end's own page preview: which common fonts are
// installed (and where) and the bytes of one font file.
#include "ipc/dispatch.hpp"
#include "json/json_write.hpp"
#include "store/typeset/system_fonts.hpp"

namespace telka_desktop_lib::ipc {

void register_fonts_handlers(Registry& reg) {
    reg.add("list_system_fonts", [](Ctx&) -> Reply {
        return json::to_text(store::typeset::list_system_fonts());
    });
    reg.add("read_font_bytes", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string path, c.arg<std::string>("path"));
        VORLA_TRY(std::string bytes, store::typeset::read_font_bytes(path));
        return c.bytes(bytes);
    });
}

}  // namespace telka_desktop_lib::ipc
