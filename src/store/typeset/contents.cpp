#include "store/typeset/contents.hpp"

#include <string_view>

namespace telka_desktop_lib::store::typeset {

namespace {

std::string_view local_name(std::string_view n) {
    size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

}  // namespace

std::vector<DocParagraph> contents_lines(const std::vector<RecordedHeading>& headings, uint8_t first_level,
                                         uint8_t last_level, const RunStyle& style, int64_t page_offset) {
    std::vector<DocParagraph> out;
    for (const auto& h : headings) {
        int level = int{h.level} + 1;
        if (level < first_level || level > last_level) continue;
        DocParagraph p;
        p.indent_left = (level - int{first_level}) * 10.5;
        p.space_after = 5;
        p.right_tab = true;
        RunStyle rs = style;
        if (!h.east_asia_family.empty()) rs.font_east_asia = h.east_asia_family;
        p.runs.push_back({TextItem{h.title}, rs});
        p.runs.push_back({TabItem{}, rs});
        p.runs.push_back({TextItem{std::to_string(int64_t{h.page_index} + page_offset)}, rs});
        out.push_back(std::move(p));
    }
    return out;
}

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
        if (!id) continue;
        out.push_back({std::string(name), type.value_or("default"), *id});
    }
    return out;
}

}  // namespace telka_desktop_lib::store::typeset
