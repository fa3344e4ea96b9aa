// Installed fonts for the front end's own page preview: which common fonts are
// installed (and where) and the bytes of one font file.
#include "ipc/dispatch.hpp"
#include "json/json_write.hpp"
#include "store/typeset/system_fonts.hpp"

namespace telka_desktop_lib::ipc {

namespace {

// File bytes travel as a JSON array of byte values, as page images do.
std::string font_bytes_json(std::string_view b) {
    std::string s;
    s.reserve(b.size() * 4 + 2);
    s.push_back('[');
    for (size_t i = 0; i < b.size(); ++i) {
        if (i) s.push_back(',');
        s += std::to_string(static_cast<unsigned char>(b[i]));
    }
    s.push_back(']');
    return s;
}

}  // namespace

void register_fonts_handlers(Registry& reg) {
    reg.add("list_system_fonts", [](Ctx&) -> Reply {
        return json::to_text(store::typeset::list_system_fonts());
    });
    reg.add("read_font_bytes", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string path, c.arg<std::string>("path"));
        VORLA_TRY(std::string bytes, store::typeset::read_font_bytes(path));
        return font_bytes_json(bytes);
    });
}

}  // namespace telka_desktop_lib::ipc
