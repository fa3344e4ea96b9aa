// The DWG container of the R2004 family: version gate, scrambled header,
// page map, section map and the assembly of the object section, then the
// page decompression. Every size and offset read from the file is checked
// against the real buffer before it is used.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include "store/reading/dwgtext.hpp"

namespace telka_desktop_lib::store::dwgtext {

namespace {

constexpr const char* kShort = "图纸文件不完整";
constexpr const char* kEarlyEnd = "压缩数据提前结束";
constexpr uint32_t kPageMapType = 0x41630E3B;
constexpr uint32_t kSectionMapType = 0x4163003B;
constexpr uint32_t kDataPageMask = 0x4164536B;

std::string lower_ext(const fs::path& path) {
    std::string name = path.filename().string();
    if (name.empty() || name == "..") return "";
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return "";
    std::string ext = name.substr(dot + 1);
    for (auto& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ext;
}

// Bounded reads over the compressed input.
struct Input {
    // Borrowed from the caller. i never passes n, so n - i is the number of bytes left and cannot
    // wrap.
    const uint8_t* p;
    size_t n;
    size_t i = 0;
    bool empty() const { return i >= n; }
    Result<uint8_t> byte() {
        if (i >= n) return err(kEarlyEnd);
        return p[i++];
    }
};

// A first byte of 1 to 15 means 4 to 18 literals. Zero opens the long form, where each further
// zero adds 255 and the first other byte ends it: 0, 0, 5 gives 15 + 255 + 5 + 3 = 278.
Result<uint64_t> literal_length(uint8_t first, Input& in) {
    if (first != 0) return static_cast<uint64_t>(first) + 3;
    uint64_t sum = 15;
    for (;;) {
        VORLA_TRY(uint8_t b, in.byte());
        if (b != 0) return sum + b + 3;
        sum += 255;
    }
}

// Differs from literal_length in its base: a leading zero is worth 255 and nothing is added at the
// end, so 0, 0, 7 gives 255 + 255 + 7 = 517. The caller adds the minimum of its opcode.
Result<uint64_t> long_match_length(Input& in) {
    VORLA_TRY(uint8_t b, in.byte());
    if (b != 0) return static_cast<uint64_t>(b);
    uint64_t sum = 255;
    for (;;) {
        VORLA_TRY(uint8_t c, in.byte());
        if (c != 0) return sum + c;
        sum += 255;
    }
}

// Output capped at `expected`: bytes past it would be cut at the end anyway,
// so they are never stored, and a hostile length cannot grow memory.
struct Output {
    Bytes buf;
    uint64_t logical = 0;  // length as if nothing were capped
    uint32_t cap;
    void push(uint8_t b) {
        if (buf.size() < cap) buf.push_back(b);
        ++logical;
    }
};

Status copy_literals(Input& in, Output& out, uint64_t count) {
    if (count > in.n - in.i) return err(kEarlyEnd);
    for (uint64_t k = 0; k < count; ++k) out.push(in.p[in.i + k]);
    in.i += count;
    return {};
}

}  // namespace

// Little-endian: bytes 01 02 00 00 give 0x0201. The offset is compared with the size first, so the
// subtraction cannot wrap and offsets taken from the file may be passed as they are.
Result<uint32_t> read_u32(const Bytes& b, uint64_t offset) {
    if (offset > b.size() || b.size() - offset < 4) return err(kShort);
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | b[offset + static_cast<uint64_t>(k)];
    return v;
}

Result<uint64_t> read_u64(const Bytes& b, uint64_t offset) {
    if (offset > b.size() || b.size() - offset < 8) return err(kShort);
    uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = (v << 8) | b[offset + static_cast<uint64_t>(k)];
    return v;
}

// Reads 108 bytes at h, which the caller must have checked. Each is XORed with bits 16 to 23 of a
// generator that relies on uint32_t wrapping; the first seed is 0x29E2C0, so the first key byte is
// 0x29.
Bytes unscramble_header(const uint8_t* h) {
    Bytes out(108);
    uint32_t seed = 1;
    for (size_t i = 0; i < 108; ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        out[i] = h[i] ^ static_cast<uint8_t>((seed >> 16) & 0xFF);
    }
    return out;
}

// The data may start with a literal run; after that each opcode copies earlier output and is
// followed by literals or directly by the next opcode. Input that runs out after a complete step
// is accepted without 0x11, so the result may be shorter than expected and a caller that needs the
// exact size must compare it.
Result<Bytes> decompress_page(const uint8_t* data, size_t size, uint32_t expected) {
    if (size == 0) return err(kEarlyEnd);
    Input in{data, size};
    Output out;
    out.cap = expected;
    // Bounded by the input as well, so a tiny page that declares a large size does not reserve it.
    out.buf.reserve(std::min<uint64_t>(expected, static_cast<uint64_t>(size) * 8 + 64));
    VORLA_TRY(uint8_t op, in.byte());
    if (op <= 0x0F) {
        VORLA_TRY(uint64_t lit, literal_length(op, in));
        VORLA_CHECK(copy_literals(in, out, lit));
        if (in.empty()) return err(kEarlyEnd);
        VORLA_TRY(op, in.byte());
    }
    for (;;) {
        if (op == 0x11 || out.logical >= expected) break;
        if (op <= 0x0F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x", op);
            return err(std::string("未知的压缩操作码 ") + hex);
        }
        uint64_t length = 0, offset = 0, trailing = 0;
        if (op >= 0x40) {
            VORLA_TRY(uint8_t b1, in.byte());
            // Short copy of 3 to 14 bytes. Opcode 0x56 with b1 = 1 gives length 4, offset 1 + 4 =
            // 5 and 2 trailing literals.
            length = static_cast<uint64_t>(op >> 4) - 1;
            offset = ((op >> 2) & 3) | (static_cast<uint64_t>(b1) << 2);
            trailing = op & 3;
        } else if (op >= 0x20) {
            if (op == 0x20) {
                VORLA_TRY(uint64_t l, long_match_length(in));
                // Opcodes 0x21 to 0x3F cover lengths 3 to 33, and the long form goes on from 34
                // because long_match_length returns at least 1.
                length = l + 0x21;
            } else {
                length = static_cast<uint64_t>(op) - 0x1E;
            }
            VORLA_TRY(uint8_t b1, in.byte());
            VORLA_TRY(uint8_t b2, in.byte());
            offset = (b1 >> 2) | (static_cast<uint64_t>(b2) << 6);
            trailing = b1 & 3;
        } else {  // 0x10, 0x12..0x1F
            if (op == 0x10 || op == 0x18) {
                VORLA_TRY(uint64_t l, long_match_length(in));
                length = l + 9;
            } else {
                length = static_cast<uint64_t>(op & 7) + 2;
            }
            VORLA_TRY(uint8_t b1, in.byte());
            VORLA_TRY(uint8_t b2, in.byte());
            // Reaches further back than the other two forms: the added 0x3FFF starts where a
            // 14-bit offset ends, and bit 3 of the opcode adds another 0x4000.
            offset = ((static_cast<uint64_t>(op & 0x08) << 11) | (b1 >> 2) | (static_cast<uint64_t>(b2) << 6)) + 0x3FFF;
            trailing = b1 & 3;
        }
        // Offset 0 is the byte just written, so the offset must be below the output length.
        if (offset >= out.logical) return err("压缩数据回溯越界");
        // One byte at a time, because a copy may overlap what it writes: offset 0 with length 4
        // repeats the last byte four times.
        for (uint64_t k = 0; k < length; ++k) {
            // Bytes beyond the cap are never read back: the loop stops
            // before the next opcode once the cap is reached.
            uint64_t from = out.logical - offset - 1;
            out.push(from < out.buf.size() ? out.buf[from] : 0);
        }
        if (in.empty()) break;
        // One to three trailing literals are followed by an opcode. With none, the next byte may
        // be either an opcode or the length of a longer literal run, told apart at 0x10.
        if (trailing > 0) {
            VORLA_CHECK(copy_literals(in, out, trailing));
            if (in.empty()) break;
            VORLA_TRY(op, in.byte());
            continue;
        }
        VORLA_TRY(uint8_t next, in.byte());
        if (next >= 0x10) {
            op = next;
            continue;
        }
        VORLA_TRY(uint64_t lit, literal_length(next, in));
        VORLA_CHECK(copy_literals(in, out, lit));
        if (in.empty()) break;
        VORLA_TRY(op, in.byte());
    }
    if (out.buf.size() > expected) out.buf.resize(expected);
    return std::move(out.buf);
}

// A system page is a 20-byte header and its data. The type tag catches a wrong address, and the
// declared size is limited before anything is unpacked. The final length must match exactly, for
// stored pages too, as the maps are parsed from it.
Result<Bytes> read_system_page(const Bytes& file, uint64_t address, uint32_t expected_type) {
    if (address > file.size() || file.size() - address < 4) return err(kShort);
    VORLA_TRY(uint32_t type, read_u32(file, address));
    if (type != expected_type) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", type);
        return err(std::string("图纸系统页类型不对（") + hex + "）");
    }
    if (file.size() - address < 16) return err(kShort);
    VORLA_TRY(uint32_t decompressed, read_u32(file, address + 4));
    VORLA_TRY(uint32_t compressed, read_u32(file, address + 8));
    VORLA_TRY(uint32_t method, read_u32(file, address + 12));
    if (file.size() - address < 20 || file.size() - address - 20 < compressed) return err(kShort);
    const uint8_t* data = file.data() + address + 20;
    Bytes out;
    if (method == 2) {
        if (decompressed > kMaxPageBytes) return err(kTooBigDeclared);
        VORLA_TRY(out, decompress_page(data, compressed, decompressed));
    } else {
        out.assign(data, data + compressed);
    }
    if (out.size() != decompressed) return err("图纸系统页解压长度不符");
    return out;
}

Result<std::vector<std::string>> read_dwg_bytes(const Bytes& file) {
    if (file.size() <= 5) return err("不是 dwg 文件");
    std::string version(file.begin(), file.begin() + 6);
    StringMode mode;
    if (version == "AC1018") mode = StringMode::Gbk8;
    else if (version == "AC1024" || version == "AC1027" || version == "AC1032") mode = StringMode::Utf16;
    else if (version == "AC1021") return err("暂不支持 AutoCAD 2007 格式的图纸，请另存为 2010 或更新的版本");
    else if (version.rfind("AC10", 0) == 0) return err("图纸版本太旧，请用 CAD 另存为 2004 或更新的版本");
    else return err("不是 dwg 文件");

    if (file.size() < 0x80 + 108) return err(kShort);
    Bytes header = unscramble_header(file.data() + 0x80);
    if (std::memcmp(header.data(), "AcFssFcAJMB", 11) != 0) return err("图纸文件头校验失败（文件损坏或加了密码）");
    VORLA_TRY(uint64_t page_map_addr, read_u64(header, 0x54));
    VORLA_TRY(uint32_t section_map_id, read_u32(header, 0x5C));
    if (page_map_addr > UINT64_MAX - 0x100) return err(kShort);

    VORLA_TRY(Bytes page_map_data, read_system_page(file, page_map_addr + 0x100, kPageMapType));
    // The page map stores sizes, not addresses: pages follow one another from 0x100, so sizes
    // 0x400 and 0x200 put the first page at 0x100 and the second at 0x500.
    std::map<int32_t, uint64_t> pages;
    {
        uint64_t address = 0x100;
        size_t pos = 0;
        while (page_map_data.size() - pos >= 8) {
            VORLA_TRY(uint32_t raw_number, read_u32(page_map_data, pos));
            VORLA_TRY(uint32_t page_size, read_u32(page_map_data, pos + 4));
            auto number = static_cast<int32_t>(raw_number);
            pos += 8;
            if (number >= 0) {
                pages[number] = address;
            } else {
                // A negative number is a gap. It carries 16 more bytes and is not listed, but its
                // size still moves the address on.
                if (page_map_data.size() - pos < 16) pos = page_map_data.size();
                else pos += 16;
            }
            address += page_size;
        }
    }

    auto sm = pages.find(static_cast<int32_t>(section_map_id));
    // The map holds no negative numbers, and ids above INT32_MAX are refused so the cast cannot
    // turn one into another number.
    if (section_map_id > INT32_MAX || sm == pages.end()) return err("图纸段表缺失");
    VORLA_TRY(Bytes smap, read_system_page(file, sm->second, kSectionMapType));

    VORLA_TRY(uint32_t count, read_u32(smap, 0));
    uint64_t pos = 20;
    // Each record is 96 bytes plus 16 per page, so pos must move past the pages of unwanted
    // sections too. A count or page_count that overstates runs into a bounds check.
    for (uint32_t d = 0; d < count; ++d) {
        VORLA_TRY(uint64_t section_size, read_u64(smap, pos));
        VORLA_TRY(uint32_t page_count, read_u32(smap, pos + 8));
        VORLA_TRY(uint32_t max_page, read_u32(smap, pos + 12));
        VORLA_TRY(uint32_t compression, read_u32(smap, pos + 20));
        if (pos + 96 > smap.size()) return err("图纸段表不完整");
        // The 17 bytes compared include the terminator, so a longer name that begins this way does
        // not match.
        static const char kName[] = "AcDb:AcDbObjects";
        bool objects = std::memcmp(smap.data() + pos + 32, kName, 17) == 0;
        pos += 96;
        if (!objects) {
            for (uint32_t k = 0; k < page_count; ++k) {
                if (pos + 16 > smap.size()) return err(kShort);
                pos += 16;
            }
            continue;
        }
        if (section_size > kMaxSectionBytes || max_page > kMaxPageBytes) return err(kTooBigDeclared);
        // Grown as pages arrive rather than sized from the declaration: a declared size
        // beyond what the pages fill is zeros, which hold no text, and a tiny file
        // declaring 256 MiB would otherwise cost that memory and a scan of it.
        const uint64_t limit = section_size + max_page;
        Bytes buffer;
        for (uint32_t k = 0; k < page_count; ++k) {
            VORLA_TRY(uint32_t number, read_u32(smap, pos));
            VORLA_TRY(uint64_t start, read_u64(smap, pos + 8));
            pos += 16;
            auto it = number <= INT32_MAX ? pages.find(static_cast<int32_t>(number)) : pages.end();
            if (it == pages.end()) return err("图纸数据页缺失");
            uint64_t addr = it->second;
            // The eight header words are masked with a value that depends on the page's own
            // address, so they can only be read once the page map has given that address.
            uint32_t mask = kDataPageMask ^ static_cast<uint32_t>(addr & 0xFFFFFFFF);
            uint32_t words[8];
            for (int w = 0; w < 8; ++w) {
                VORLA_TRY(uint32_t v, read_u32(file, addr + 4 * static_cast<uint64_t>(w)));
                words[w] = v ^ mask;
            }
            uint32_t comp_size = words[2], page_size = words[3];
            if (addr + 32 > file.size() || file.size() - addr - 32 < comp_size) return err(kShort);
            const uint8_t* data = file.data() + addr + 32;
            Bytes page;
            if (compression == 2) {
                if (page_size > kMaxPageBytes) return err(kTooBigDeclared);
                VORLA_TRY(page, decompress_page(data, comp_size, page_size));
            } else {
                page.assign(data, data + comp_size);
            }
            // Pages may come in any order: the buffer only grows, and a gap between them is
            // zero-filled. Bytes past limit are cut off here, and the excess over section_size
            // after the loop.
            if (start < limit) {
                uint64_t n = std::min<uint64_t>(page.size(), limit - start);
                if (buffer.size() < start + n) buffer.resize(start + n, 0);
                std::copy(page.begin(), page.begin() + static_cast<ptrdiff_t>(n), buffer.begin() + static_cast<ptrdiff_t>(start));
            }
        }
        if (buffer.size() > section_size) buffer.resize(section_size);
        return harvest_strings(buffer, mode);
    }
    return err("图纸里没有对象数据段");
}

Result<std::vector<std::string>> read_drawing_text(const fs::path& path) {
    std::string ext = lower_ext(path);
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return err(std::string("读不到文件：") + std::strerror(errno));
    if (static_cast<uint64_t>(st.st_size) > kMaxDrawingBytes) return err("图纸文件太大，跳过");
    Bytes file;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return err(std::string("读不到文件：") + std::strerror(errno));
        file.resize(static_cast<size_t>(st.st_size));
        in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
        file.resize(static_cast<size_t>(in.gcount()));
        // A file that grew since stat is read up to the limit and one byte more.
        char extra;
        // Succeeds only when the full size was read, since a short read has set the end-of-file
        // state. The extra byte makes a drawing that was exactly at the limit and then grew fail
        // the check below.
        if (in.read(&extra, 1) && in.gcount() == 1) file.push_back(static_cast<uint8_t>(extra));
    }
    if (ext != "dwg" && ext != "dxf") return err("不是 dwg / dxf 图纸");
    if (ext == "dxf") return read_dxf_text(file);
    if (file.size() > kMaxDrawingBytes) return err("图纸文件太大，跳过");
    return read_dwg_bytes(file);
}

}  // namespace telka_desktop_lib::store::dwgtext
