#include "store/materials/xls_container.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace telka_desktop_lib::store::materials {

namespace {

constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr size_t kEntryBytes = 128;
constexpr size_t kNameField = 64;

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

Status damaged(const std::string& what) { return err(damaged_text(what)); }

class Container {
public:
    Container(std::ifstream& in, uint64_t file_size, size_t sector_size)
        : in_(in), file_size_(file_size), ss_(sector_size), buf_(sector_size) {}

    // Sector `s` (the first after the header is 0), or false when the file does not hold it whole.
    bool read(uint32_t s) {
        const uint64_t at = (uint64_t(s) + 1) * ss_;
        if (at + ss_ > file_size_) return false;
        in_.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(in_.read(reinterpret_cast<char*>(buf_.data()), static_cast<std::streamsize>(ss_)));
    }
    const unsigned char* data() const { return buf_.data(); }
    size_t sector_size() const { return ss_; }
    uint64_t sectors() const { return file_size_ / ss_; }

private:
    std::ifstream& in_;
    uint64_t file_size_;
    size_t ss_;
    std::vector<unsigned char> buf_;
};

// One FAT sector's entries appended, as FreeXL appends them.
Status add_fat_sector(Container& c, uint32_t s, std::vector<uint32_t>& fat) {
    if (!c.read(s)) return damaged("FAT 扇区 " + std::to_string(s) + " 超出文件");
    for (size_t k = 0; k < c.sector_size() / 4; ++k) fat.push_back(le32(c.data() + 4 * k));
    return {};
}

// A stream of the container as bytes: by the FAT, or below the cut-off by the
// miniFAT inside the root entry's stream, every chain held to the file.
class Stream {
public:
    Stream(Container& c, const std::vector<uint32_t>& fat, const unsigned char* header,
           const std::vector<unsigned char>& directory)
        : c_(c), fat_(fat), h_(header), dir_(directory) {}

    // The "Workbook" (BIFF8) or "Book" (BIFF5) stream; nothing when there is none.
    Result<std::optional<std::string>> workbook() {
        const unsigned char* found = nullptr;
        for (size_t at = 0; at + kEntryBytes <= dir_.size() && !found; at += kEntryBytes) {
            const unsigned char* e = dir_.data() + at;
            const std::string name = entry_name(e);
            if (name == "Workbook" || name == "Book") found = e;
        }
        if (!found) return std::optional<std::string>{};
        const uint32_t start = le32(found + 116), size = le32(found + 120);
        if (size > c_.sectors() * c_.sector_size()) return err(damaged_text("工作簿流长度超出文件"));
        if (size < le32(h_ + 56) && dir_.size() >= kEntryBytes) {
            VORLA_TRY(std::string mini, chain(le32(dir_.data() + 116), le32(dir_.data() + 120), "迷你流"));
            VORLA_TRY(std::string minifat_bytes, chain(le32(h_ + 60), uint64_t(le32(h_ + 64)) * c_.sector_size(), "迷你 FAT"));
            std::string out;
            std::vector<bool> seen(minifat_bytes.size() / 4, false);
            for (uint32_t s = start; out.size() < size;) {
                if (uint64_t(s) * 64 + 64 > mini.size() || s >= seen.size() || seen[s])
                    return err(damaged_text("工作簿流的迷你扇区链无效"));
                seen[s] = true;
                out.append(mini, size_t(s) * 64, 64);
                s = le32(reinterpret_cast<const unsigned char*>(minifat_bytes.data()) + 4 * size_t(s));
            }
            out.resize(size);
            return std::optional<std::string>(std::move(out));
        }
        VORLA_TRY(std::string out, chain(start, size, "工作簿流"));
        return std::optional<std::string>(std::move(out));
    }

private:
    static std::string entry_name(const unsigned char* e) {
        const size_t bytes = std::min<size_t>(le16(e + kNameField), kNameField);
        std::string name;
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            const uint16_t u = le16(e + i);
            if (u == 0) break;
            name += u < 0x80 ? static_cast<char>(u) : '?';
        }
        return name;
    }

    // `size` bytes along the FAT chain from `start`.
    Result<std::string> chain(uint32_t start, uint64_t size, const char* what) {
        std::string out;
        std::vector<bool> seen(fat_.size(), false);
        for (uint32_t s = start; out.size() < size;) {
            if (s >= fat_.size() || seen[s] || !c_.read(s)) return err(damaged_text(std::string(what) + "的扇区链无效"));
            seen[s] = true;
            out.append(reinterpret_cast<const char*>(c_.data()), c_.sector_size());
            s = fat_[s];
        }
        out.resize(size_t(size));
        return out;
    }

    Container& c_;
    const std::vector<uint32_t>& fat_;
    const unsigned char* h_;
    const std::vector<unsigned char>& dir_;
};

}  // namespace

namespace {

constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kBoundSheet = 0x0085, kFormat = 0x041E, kLabel = 0x0204,
                   kSst = 0x00FC, kContinue = 0x003C, kDimensions = 0x0200, kDimensionsBiff2 = 0x0000;
constexpr size_t kMaxRecord = 8224;

struct Record {
    uint16_t type = 0;
    std::string_view data;
};

// The shared strings: each a character count, a flags byte (wide characters,
// formatting runs, an extension), then the characters, which may go on in the
// next CONTINUE record behind a flags byte of their own.
class SstWalk {
public:
    explicit SstWalk(std::vector<std::string_view> parts) : parts_(std::move(parts)) {}

    bool check() {
        if (!take(8)) return false;  // total and unique counts
        const std::string_view head = parts_[0];
        const uint32_t count = le32(reinterpret_cast<const unsigned char*>(head.data()) + 4);
        if (count > 1024 * 1024) return false;
        for (uint32_t i = 0; i < count; ++i) {
            if (at_end()) return true;  // fewer strings than counted: FreeXL stops as well
            uint16_t chars = 0;
            unsigned char flags = 0;
            if (!u16(chars) || !byte(flags)) return false;
            uint16_t runs = 0;
            uint32_t ext = 0;
            if ((flags & 0x08) && !u16(runs)) return false;
            if ((flags & 0x04) && !u32(ext)) return false;
            bool wide = flags & 0x01;
            for (uint32_t left = chars; left > 0;) {
                if (pos_ == parts_[part_].size()) {
                    // The characters go on in the next record, behind a flags byte.
                    if (!next_part() || !byte(flags)) return false;
                    wide = flags & 0x01;
                }
                const size_t width = wide ? 2 : 1;
                const size_t here = (parts_[part_].size() - pos_) / width;
                if (here == 0) return false;
                const size_t n = std::min<size_t>(here, left);
                pos_ += n * width;
                left -= static_cast<uint32_t>(n);
            }
            if (!take(uint64_t(runs) * 4 + ext)) return false;
        }
        return true;
    }

private:
    bool at_end() const { return part_ + 1 >= parts_.size() && pos_ >= parts_[part_].size(); }
    bool next_part() {
        if (part_ + 1 >= parts_.size()) return false;
        ++part_;
        pos_ = 0;
        return true;
    }
    // `n` bytes, across records where they go on.
    bool take(uint64_t n) {
        while (n > 0) {
            if (pos_ == parts_[part_].size() && !next_part()) return false;
            const size_t here = std::min<uint64_t>(n, parts_[part_].size() - pos_);
            pos_ += here;
            n -= here;
        }
        return true;
    }
    bool fixed(unsigned char* out, size_t n) {
        if (pos_ + n > parts_[part_].size()) return false;  // a field never splits
        std::memcpy(out, parts_[part_].data() + pos_, n);
        pos_ += n;
        return true;
    }
    bool byte(unsigned char& b) {
        if (pos_ == parts_[part_].size() && !next_part()) return false;
        return fixed(&b, 1);
    }
    bool u16(uint16_t& v) {
        unsigned char b[2];
        if (pos_ == parts_[part_].size() && !next_part()) return false;
        if (!fixed(b, 2)) return false;
        v = le16(b);
        return true;
    }
    bool u32(uint32_t& v) {
        unsigned char b[4];
        if (pos_ == parts_[part_].size() && !next_part()) return false;
        if (!fixed(b, 4)) return false;
        v = le32(b);
        return true;
    }

    std::vector<std::string_view> parts_;
    size_t part_ = 0;
    size_t pos_ = 0;
};

const unsigned char* bytes_of(std::string_view d) { return reinterpret_cast<const unsigned char*>(d.data()); }

// Whether a string of `chars` characters at `at` fits in the record: 8-bit
// characters, or when `flagged` a flags byte first (wide characters, and the
// formatting-run count and extension size FreeXL steps over).
bool string_fits(std::string_view d, size_t at, size_t chars, bool flagged) {
    if (!flagged) return at + chars <= d.size();
    if (at >= d.size()) return false;
    const unsigned char flags = bytes_of(d)[at];
    const size_t width = (flags & 0x01) ? 2 : 1;
    const size_t extra = ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
    return at + 1 + extra + chars * width <= d.size();
}

}  // namespace

Status check_biff_records(std::string_view stream) {
    std::vector<Record> records;
    for (size_t at = 0; at + 4 <= stream.size();) {
        Record r;
        r.type = le16(bytes_of(stream.substr(at)));
        const uint16_t size = le16(bytes_of(stream.substr(at + 2)));
        if (size > kMaxRecord)
            return damaged("记录 0x" + [&] {
                char b[8];
                std::snprintf(b, sizeof b, "%04X", r.type);
                return std::string(b);
            }() + " 长 " + std::to_string(size) + " 字节，超过 8224");
        if (at + 4 + size > stream.size()) break;  // a stream cut short: FreeXL stops there
        r.data = stream.substr(at + 4, size);
        records.push_back(r);
        at += 4 + size;
    }
    bool biff8 = true;
    bool in_substream = false;  // between a BOF and its EOF (zero padding after the last EOF reads as type 0)
    int dimensions = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        const std::string_view d = r.data;
        switch (r.type) {
            case kBof:
                biff8 = d.size() >= 2 && le16(bytes_of(d)) == 0x0600;
                in_substream = true;
                dimensions = 0;
                break;
            case kEof:
                in_substream = false;
                dimensions = 0;
                break;
            case kDimensions:
            case kDimensionsBiff2:
                if (in_substream && ++dimensions > 1) return damaged("一张工作表里有多条尺寸记录");
                break;
            case kBoundSheet:
                if (d.size() < 7 || !string_fits(d, 7, bytes_of(d)[6], biff8)) return damaged("工作表名称超出其记录");
                break;
            case kFormat:
                if (biff8 ? (d.size() < 4 || !string_fits(d, 4, le16(bytes_of(d) + 2), true))
                          : (d.size() < 3 || !string_fits(d, 3, bytes_of(d)[2], false)))
                    return damaged("数字格式文字超出其记录");
                break;
            case kLabel:
                if (d.size() < 8 || !string_fits(d, 8, le16(bytes_of(d) + 6), biff8)) return damaged("单元格文字超出其记录");
                break;
            case kSst: {
                std::vector<std::string_view> parts{d};
                for (size_t k = i + 1; k < records.size() && records[k].type == kContinue; ++k)
                    parts.push_back(records[k].data);
                if (d.size() < 8 || !SstWalk(std::move(parts)).check()) return damaged("共享字符串表超出其记录");
                break;
            }
            default:
                break;
        }
    }
    return {};
}

std::string damaged_text(const std::string& what) {
    return "无法读取 .xls 文件（文件结构损坏：" + what + "，文件可能已损坏或被刻意构造）";
}

Status check_xls_container(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return err("无法打开文件");
    in.seekg(0, std::ios::end);
    const uint64_t size = static_cast<uint64_t>(in.tellg());
    in.seekg(0);
    unsigned char h[512];
    if (size < sizeof h || !in.read(reinterpret_cast<char*>(h), sizeof h)) return damaged("文件头不完整");
    if (std::memcmp(h, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) return damaged("文件头标记不对");
    const uint16_t shift = le16(h + 30);
    if (shift != 9 && shift != 12) return damaged("扇区大小不对");
    Container c(in, size, size_t{1} << shift);

    // The FAT: the header's 109 entries, then the DIFAT chain.
    std::vector<uint32_t> fat;
    for (size_t i = 0; i < 109; ++i) {
        const uint32_t s = le32(h + 76 + 4 * i);
        if (s == kFreeSector) continue;
        if (Status st = add_fat_sector(c, s, fat); !st.ok()) return st;
    }
    const uint32_t difat_sectors = le32(h + 72);
    uint32_t next = le32(h + 68);
    if (difat_sectors > c.sectors()) return damaged("DIFAT 扇区数超出文件");
    for (uint32_t block = 0; block < difat_sectors; ++block) {
        if (!c.read(next)) return damaged("DIFAT 扇区 " + std::to_string(next) + " 超出文件");
        const std::vector<unsigned char> sector(c.data(), c.data() + c.sector_size());
        const size_t per = c.sector_size() / 4;
        bool end = false;
        for (size_t i = 0; i + 1 < per; ++i) {
            const uint32_t s = le32(sector.data() + 4 * i);
            if (s == kEndOfChain) {
                end = true;
                break;
            }
            if (s == kFreeSector) continue;
            if (Status st = add_fat_sector(c, s, fat); !st.ok()) return st;
        }
        if (end) break;
        next = le32(sector.data() + 4 * (per - 1));
    }

    // The directory chain, every entry's name length within its field.
    std::vector<unsigned char> directory;
    {
        std::vector<bool> seen(fat.size(), false);
        uint32_t s = le32(h + 48);
        for (uint64_t walked = 0; s != kEndOfChain; ++walked) {
            if (walked > c.sectors()) return damaged("目录扇区链过长");
            if (!c.read(s)) return damaged("目录扇区 " + std::to_string(s) + " 超出文件");
            for (size_t e = 0; e < c.sector_size() / kEntryBytes; ++e) {
                const uint16_t name_bytes = le16(c.data() + e * kEntryBytes + kNameField);
                if (name_bytes > kNameField)
                    return damaged("目录项名称长度 " + std::to_string(name_bytes) + " 超过 64 字节");
            }
            directory.insert(directory.end(), c.data(), c.data() + c.sector_size());
            if (s >= fat.size()) return damaged("目录扇区 " + std::to_string(s) + " 不在 FAT 中");
            if (seen[s]) return damaged("目录扇区链成环");
            seen[s] = true;
            s = fat[s];
        }
    }

    // The workbook stream, and the records FreeXL trusts in it.
    Stream stream{c, fat, h, directory};
    VORLA_TRY(std::optional<std::string> workbook, stream.workbook());
    if (!workbook) return {};  // FreeXL answers a file without one itself
    return check_biff_records(*workbook);
}

}  // namespace telka_desktop_lib::store::materials
