// The document model of an OFD package: pages with their areas and template
// pages, the resource table, annotations by page, the attachment list, the
// creator and the signature list. Lenient where a damaged part costs only part
// of a page, strict where nothing useful could follow.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/reading/ofd_package.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::ofd::doc {

namespace fs = std::filesystem;

inline constexpr uint32_t kMaxTenderPages = 2000;

struct PageArea {
    double x = 0, y = 0, width = 0, height = 0;
    bool valid() const { return width > 0 && height > 0; }
};
inline constexpr PageArea kDefaultPageArea{0, 0, 210, 297};

struct TemplateRef {
    std::string path;
    bool foreground = false;
};

struct OfdPage {
    std::string id;
    std::string path;
    std::vector<TemplateRef> templates;
    PageArea area = kDefaultPageArea;
};

struct OfdResource {
    std::string base;
    pkg::XmlPtr element;
};

struct OfdAttachment {
    std::string name;
    std::string path;
};

struct OfdDoc {
    std::string doc_root_path;
    std::vector<OfdPage> pages;
    std::string creator;
    std::optional<std::string> signatures_path;
    pkg::OfdPackage package;
    std::unordered_map<std::string, OfdResource> resources;
    std::unordered_map<std::string, std::vector<pkg::XmlPtr>> annotations;
    pkg::XmlPtr document_root;
};

Result<OfdDoc> load_document(const fs::path& path, uint32_t max_pages);
// `d` (loaded from `path`) over a handle of its own on the file, for another
// thread: the pages, resources and annotations already read are shared, not read
// again; parts are read through the new handle.
Result<OfdDoc> reopen_document(const fs::path& path, const OfdDoc& d);
const OfdResource* find_resource(const OfdDoc& d, std::string_view id);
const std::vector<pkg::XmlPtr>& page_annotations(const OfdDoc& d, const std::string& page_id);
std::vector<OfdAttachment> list_attachments(OfdDoc& d);

std::optional<PageArea> read_physical_box(const pkg::XmlElement* area);
OfdAttachment attachment_from_element(const pkg::XmlElement& e, const std::string& list_path);

}  // namespace telka_desktop_lib::store::ofd::doc
