// Bid HTML to Word body content: the markup is repaired, read once as XML
// events, and turned into paragraphs and tables; what Word cannot carry is
// dropped or simplified and counted in export notes. Never fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/word/body.hpp"

namespace telka_desktop_lib::store::word {

struct BodyItem {
    bool table = false;
    std::string xml;
};

struct BodyConversion {
    std::vector<BodyItem> items;
    std::vector<std::string> notes;
    // Extra numbered lists: each top-level `ol` after the first gets its own
    // `w:num` restarting at 1; their ids, in order.
    std::vector<unsigned> restart_nums;
};

BodyConversion html_to_body(std::string_view html, const DocLayout& layout, PackageSink& sink);

// The value of the first well-formed attribute whose local name is `name`,
// entities decoded (as written when decoding fails).
std::optional<std::string> attr_value(std::string_view tag, std::string_view name);
unsigned span_attr(std::string_view tag, std::string_view name);
ParaAlign text_align_of(std::string_view style);
ParaAlign align_keyword(std::string_view s);
CellVAlign vertical_align_of(std::string_view s);

// XML text decoding: the five entities and numeric references; none on a
// malformed or unknown reference.
std::optional<std::string> decode_xml_text(std::string_view s);

}  // namespace telka_desktop_lib::store::word
