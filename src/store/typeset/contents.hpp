// The header and footer references of a Word section's properties.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace telka_desktop_lib::store::typeset {

// A child element of a section's properties: its (possibly prefixed) name and
// its attributes in document order.
struct XmlChild {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
};

struct HfReference {
    std::string kind;  // "headerReference" or "footerReference"
    std::string ref_type;
    std::string id;
    bool operator==(const HfReference&) const = default;
};

std::vector<HfReference> header_footer_refs(const std::vector<XmlChild>& children);

}  // namespace telka_desktop_lib::store::typeset
