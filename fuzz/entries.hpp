// Archive-shaped fuzz input: "@@@ <name>\n<content>" pieces written as a ZIP
// file before the reader opens it. Mutating the pieces keeps the archive valid
// (libzip's checksums refuse almost every mutated archive byte), so the readers
// behind the archive see the mutations; raw archives are fuzzed beside them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "store/pkg/zip_writer.hpp"

namespace vorla_fuzz {

inline constexpr std::string_view kEntryMark = "@@@ ";

struct Entry {
    std::string name;
    std::string content;
    bool sealed = false;  // the name ended in " [sealed]"
};

inline bool is_entry_list(std::string_view in) { return in.starts_with(kEntryMark); }

inline std::vector<Entry> split_entries(std::string_view in, size_t max_entries = 64) {
    std::vector<Entry> out;
    in.remove_prefix(kEntryMark.size());
    while (true) {
        size_t next = in.find("\n@@@ ");
        std::string_view piece = in.substr(0, next);
        size_t eol = piece.find('\n');
        Entry e;
        e.name = std::string(piece.substr(0, eol));
        if (eol != std::string_view::npos) e.content = std::string(piece.substr(eol + 1));
        constexpr std::string_view kSealed = " [sealed]";
        if (e.name.size() > kSealed.size() && e.name.ends_with(kSealed)) {
            e.name.resize(e.name.size() - kSealed.size());
            e.sealed = true;
        }
        out.push_back(std::move(e));
        if (next == std::string_view::npos || out.size() >= max_entries) break;
        in.remove_prefix(next + 1 + kEntryMark.size());
    }
    return out;
}

// Writes the entries as a ZIP file; `seal` turns a sealed entry's content into
// what is stored (nothing: the input is skipped).
using SealFn = std::function<std::optional<std::string>(const std::string&)>;
inline bool write_zip(const std::filesystem::path& target, const std::vector<Entry>& entries, const SealFn& seal = {}) {
    auto w = telka_desktop_lib::store::pkg::ZipWriter::create(target);
    if (!w.ok()) return false;
    for (const auto& e : entries) {
        std::optional<std::string> sealed;
        if (e.sealed && seal) {
            sealed = seal(e.content);
            if (!sealed) return false;
        }
        const std::string& content = sealed ? *sealed : e.content;
        if (!w->begin_entry(e.name).ok() || !w->add_chunk(content).ok() || !w->end_entry().ok()) return false;
    }
    return w->finish().ok();
}

// The input as a file: written as an archive when it is an entry list, else as it is.
inline std::filesystem::path archive_input(const char* name, const uint8_t* data, size_t size,
                                           const SealFn& seal = {}) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    if (!is_entry_list(in)) return input_file(name, data, size);
    auto path = private_home() / name;
    return write_zip(path, split_entries(in), seal) ? path : std::filesystem::path();
}

}  // namespace vorla_fuzz
