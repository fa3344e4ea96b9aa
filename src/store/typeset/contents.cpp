/*
 * Picks the header and footer references out of a section's child elements in document order,
 * comparing element and attribute names with any namespace prefix cut off.
 */
#include "store/typeset/contents.hpp"

#include <optional>
#include <string_view>

namespace telka_desktop_lib::store::typeset {

namespace {

std::string_view local_name(std::string_view n) {
    size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

}  // namespace

std::vector<HfReference> header_footer_refs(const std::vector<XmlChild>& children) {
    std::vector<HfReference> out;
    for (const auto& c : children) {
        auto name = local_name(c.name);
        if (name != "headerReference" && name != "footerReference") continue;
        std::optional<std::string> type, id;
        for (const auto& [k, v] : c.attrs) {
            auto ln = local_name(k);
            if (ln == "type" && !type) type = v;
            else if (ln == "id" && !id) id = v;
        }
        // A reference without an id points at nothing and is dropped; one without a type counts as
        // "default".
        if (!id) continue;
        out.push_back({std::string(name), type.value_or("default"), *id});
    }
    return out;
}

}  // namespace telka_desktop_lib::store::typeset
