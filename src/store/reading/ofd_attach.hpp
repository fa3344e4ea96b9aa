// Attachments of an OFD document as entries safe to show and to save: cleaned
// display names, their extensions, and saving only harmless types under their
// own extension (written beside the target first, then renamed into place).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/reading/ofd_document.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::ofd::attach {

inline const std::vector<std::string> kSavableExtensions = {"docx", "doc", "wps", "pdf", "ofd", "xlsx", "xls", "et",
                                                            "xml",  "json", "txt", "csv", "png", "jpg", "jpeg"};
inline const std::vector<std::string> kWordExtensions = {"doc", "wps", "docx"};

struct OfdAttachmentInfo {
    uint64_t index = 0;
    std::string name;
    std::string ext;
    bool isWord = false;
    bool savable = false;
};
VORLA_JSON_DECLARE_WRITE(OfdAttachmentInfo)

std::string display_name(std::string_view raw);
// Lower-cased text after the last '.', "" when none (or only a leading dot, or "..").
std::string name_extension(std::string_view name);

std::vector<OfdAttachmentInfo> list_attachment_infos(doc::OfdDoc& d);
Result<uint64_t> save_attachment(doc::OfdDoc& d, uint64_t index, const std::string& save_path);

}  // namespace telka_desktop_lib::store::ofd::attach
