// The words on construction drawings. DXF is read by its group codes; DWG
// (the R2004 container family) is opened far enough to assemble its object
// section, which is then scanned for runs that read as Chinese text at every
// bit alignment, since strings in DWG object data start at arbitrary bits.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::dwgtext {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

inline constexpr uint64_t kMaxDrawingBytes = 67108864;  // 64 MiB
inline constexpr size_t kMaxStrings = 3000;
// Declared sizes beyond these are refused: real object sections are a few
// times the file at most, and real pages a few dozen KiB.
inline constexpr uint64_t kMaxSectionBytes = 268435456;  // 256 MiB
inline constexpr uint32_t kMaxPageBytes = 16777216;      // 16 MiB
inline constexpr const char* kTooBigDeclared = "图纸声明的数据大小超出上限，已拒绝读取（文件可能已损坏或被刻意构造）";

enum class StringMode { Gbk8, Utf16 };

// ---- entry and container ----
Result<std::vector<std::string>> read_drawing_text(const fs::path& path);
Result<std::vector<std::string>> read_dwg_bytes(const Bytes& file);
Bytes unscramble_header(const uint8_t* header108);
Result<uint32_t> read_u32(const Bytes& b, uint64_t offset);
Result<uint64_t> read_u64(const Bytes& b, uint64_t offset);
Result<Bytes> read_system_page(const Bytes& file, uint64_t address, uint32_t expected_type);

// ---- page decompression ----
Result<Bytes> decompress_page(const uint8_t* data, size_t size, uint32_t expected);
inline Result<Bytes> decompress_page(const Bytes& in, uint32_t expected) {
    return decompress_page(in.data(), in.size(), expected);
}

// ---- harvesting ----
std::vector<std::string> harvest_strings(const Bytes& section, StringMode mode);
// Ends an 8-bit run: 8 bytes or more become a candidate.
void flush_byte_run(std::string& run, std::vector<std::string>& candidates);
// The cleaned text, or "" when rejected.
std::string clean_candidate(std::string_view text);
std::vector<std::string> drop_trailing_noise(std::vector<std::string> list);
// 1: GB 2312 level 1; 2: level 2; 0: anything else (U+4E00..U+9FFF only).
int hanzi_level(char32_t cp);
inline bool is_hanzi(char32_t cp) { return hanzi_level(cp) != 0; }

// GBK bytes to UTF-8, undecodable sequences as U+FFFD.
std::string decode_gbk(std::string_view bytes);

// ---- DXF ----
std::vector<std::string> read_dxf_text(const Bytes& file);
void flush_dxf_entity(std::string& entity, std::unordered_set<std::string>& taken, std::vector<std::string>& result);

// ---- overview lines ----
// The 36 words that mark a line as describing the project (name, area,
// structure, renovation work, …), in their fixed order.
const std::array<std::string_view, 36>& overview_keywords();
bool has_overview_keyword(std::string_view line);
std::vector<std::string> overview_lines(const std::vector<std::string>& lines);

}  // namespace telka_desktop_lib::store::dwgtext
