#include "commands/word_appendix.hpp"

#include <vector>

#include "util/utf8.hpp"

namespace telka_desktop_lib::commands {

std::string selfcheck_appendix_name(std::string_view bid_path) {
    // The path's components: empty and "." segments say nothing about the name.
    struct Part {
        std::string_view text;
        size_t at;
    };
    std::vector<Part> parts;
    for (size_t start = 0; start <= bid_path.size();) {
        size_t end = bid_path.find('/', start);
        if (end == std::string_view::npos) end = bid_path.size();
        std::string_view seg = bid_path.substr(start, end - start);
        if (!seg.empty() && seg != ".") parts.push_back({seg, start});
        start = end + 1;
    }

    std::string stem = "投标文件";
    if (!parts.empty() && parts.back().text != "..") {
        std::string name = util::utf8_lossy(parts.back().text);
        size_t dot = name.rfind('.');
        stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
    }
    std::string file = stem + "（自查附表）.docx";

    if (parts.empty()) return file;  // empty, "/" or "." alone: no parent folder
    std::string_view parent = bid_path.substr(0, parts.back().at);
    while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
    if (parent.empty()) return file;
    std::string out = util::utf8_lossy(parent);
    if (out.back() != '/') out += '/';
    return out + file;
}

}  // namespace telka_desktop_lib::commands
