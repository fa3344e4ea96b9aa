// A folder written from a fuzz input, for the targets that scan folders (a
// company's paperwork, a tender's material): an entry list (entries.hpp) whose
// names are the folder's files ("人员/张三/身份证.jpg"); a name with a part
// ending in ".zip" puts the rest into that archive ("业绩.zip/合同.pdf"; archive
// member names are taken as they stand, "../" included), and an entry named
// "….zip" whose content starts with "PK" is that archive's raw bytes. Any other
// input is one archive. Also the checks those targets share: a path inside a
// folder, and what was written outside the folders an input may write.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "entries.hpp"
#include "fuzz_support.hpp"

namespace vorla_fuzz {

namespace fs = std::filesystem;

inline bool ends_with_zip(std::string_view s) {
    if (s.size() < 4) return false;
    std::string tail(s.substr(s.size() - 4));
    for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".zip";
}

// A folder-side path made only of plain parts; empty for anything else.
inline fs::path plain_rel(std::string_view name) {
    fs::path out;
    size_t at = 0;
    while (at <= name.size()) {
        size_t slash = name.find('/', at);
        if (slash == std::string_view::npos) slash = name.size();
        std::string_view part = name.substr(at, slash - at);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos ||
            part.size() > 200)
            return {};
        out /= std::string(part);
        at = slash + 1;
    }
    return out;
}

inline bool write_bytes(const fs::path& p, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Writes the folder; false when the input makes none.
inline bool make_folder(const fs::path& dir, std::string_view in, const char* lone_archive = "资料.zip") {
    if (!is_entry_list(in)) return write_bytes(dir / lone_archive, in);
    std::map<fs::path, std::vector<Entry>> archives;
    for (auto& e : split_entries(in, 96)) {
        size_t cut = std::string::npos;
        for (size_t at = e.name.find('/'); at != std::string::npos; at = e.name.find('/', at + 1))
            if (ends_with_zip(std::string_view(e.name).substr(0, at))) {
                cut = at;
                break;
            }
        if (cut != std::string::npos) {
            fs::path rel = plain_rel(std::string_view(e.name).substr(0, cut));
            if (rel.empty()) continue;
            archives[rel].push_back({e.name.substr(cut + 1), std::move(e.content), false});
            continue;
        }
        fs::path rel = plain_rel(e.name);
        if (rel.empty() || (ends_with_zip(e.name) && !e.content.starts_with("PK") && !e.content.empty())) continue;
        if (!write_bytes(dir / rel, e.content)) return false;
    }
    for (const auto& [rel, entries] : archives) {
        std::error_code ec;
        fs::create_directories((dir / rel).parent_path(), ec);
        if (fs::exists(dir / rel, ec)) continue;  // a raw archive of that name came first
        if (!write_zip(dir / rel, entries)) return false;
    }
    return true;
}

// The target's own scratch folder `name` under the private home, emptied.
inline fs::path fresh_work(const char* name) {
    const fs::path work = private_home() / name;
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    return work;
}

inline bool inside(const fs::path& p, const fs::path& root) {
    std::error_code ec;
    auto c = fs::weakly_canonical(p, ec);
    if (ec) return false;
    auto r = fs::weakly_canonical(root, ec);
    auto rel = c.lexically_relative(r);
    return !rel.empty() && *rel.begin() != "..";
}

// Every entry under the private home, outside the folders this input may write.
inline std::vector<fs::path> strays(const fs::path& home, const std::vector<fs::path>& allowed) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& p = it->path();
        bool ok = std::any_of(allowed.begin(), allowed.end(), [&](const fs::path& a) {
            auto rel = p.lexically_relative(a);
            return !rel.empty() && *rel.begin() != "..";
        });
        bool ancestor = std::any_of(allowed.begin(), allowed.end(), [&](const fs::path& a) {
            auto rel = a.lexically_relative(p);
            return !rel.empty() && *rel.begin() != "..";
        });
        if (!ok && !ancestor) out.push_back(p);
    }
    return out;
}

}  // namespace vorla_fuzz
