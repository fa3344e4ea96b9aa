// Installed fonts for the front end's own page preview: which common fonts are
// installed (and where) and the bytes of one font file.
#include <nlohmann/json.hpp>

#include "ipc/dispatch.hpp"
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
        auto found = store::typeset::list_system_fonts();
        nlohmann::ordered_json fonts = nlohmann::ordered_json::array();
        for (const auto& f : found.fonts) {
            nlohmann::ordered_json o;
            o["name"] = f.name;
            o["path"] = f.path;
            o["aliases"] = f.aliases;
            o["fallback"] = f.fallback;
            if (f.faceIndex != 0) o["faceIndex"] = f.faceIndex;
            fonts.push_back(std::move(o));
        }
        nlohmann::ordered_json out;
        out["fonts"] = std::move(fonts);
        out["dirs"] = found.dirs;
        out["missing"] = found.missing;
        out["hasCjk"] = found.hasCjk;
        return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    });
    reg.add("read_font_bytes", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string path, c.arg<std::string>("path"));
        VORLA_TRY(std::string bytes, store::typeset::read_font_bytes(path));
        return font_bytes_json(bytes);
    });
}

}  // namespace telka_desktop_lib::ipc
