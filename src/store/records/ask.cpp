#include "store/records/ask.hpp"

#include "json/json_read.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ask {

VORLA_JSON_RECORD(Cite, "Cite", json::def("kind", &Cite::kind), json::def("quote", &Cite::quote))

Result<std::vector<Cite>> parse_cites(ipc::json::Reader& r) {
    std::vector<Cite> out;
    VORLA_CHECK(ipc::json::read_value(r, out));
    return out;
}

std::string strip_whitespace(std::string_view text) { return util::remove_white_space(text); }

void append_section(std::string& prompt, std::string_view header, std::string_view content) {
    std::string_view t = util::trim_ws(content);
    if (t.empty()) return;
    prompt += "【";
    prompt += header;
    prompt += "】\n";
    prompt += t;
    prompt += "\n\n";
}

}  // namespace telka_desktop_lib::store::ask
