// TrueType subsetting that keeps glyph ids: the subset has as many glyphs as
// the source face, the glyphs not needed are empty. FreeType only accepts the
// face and maps characters; the tables are read and rebuilt here.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "store/ofd/fontembed.hpp"

namespace telka_desktop_lib::store::ofd::fontembed {

namespace {

// Reads a big-endian value. The casts to unsigned char stop bytes above 0x7F from being
// sign-extended. There is no bounds check, so callers must make sure that at + 2 is within the
// data.
uint16_t rd16(std::string_view s, size_t at) {
    return static_cast<uint16_t>((static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]));
}
uint32_t rd32(std::string_view s, size_t at) { return (uint32_t{rd16(s, at)} << 16) | rd16(s, at + 2); }

// Writes only the low 16 bits, high byte first, so wider values wrap silently; callers must check
// the range where it matters.
void put16(std::string& o, uint32_t v) {
    o.push_back(static_cast<char>((v >> 8) & 0xFF));
    o.push_back(static_cast<char>(v & 0xFF));
}
void put32(std::string& o, uint32_t v) {
    put16(o, v >> 16);
    put16(o, v & 0xFFFF);
}
// Overwrites four existing bytes in place; the string must already reach at + 4.
void set32(std::string& o, size_t at, uint32_t v) {
    o[at] = static_cast<char>(v >> 24);
    o[at + 1] = static_cast<char>((v >> 16) & 0xFF);
    o[at + 2] = static_cast<char>((v >> 8) & 0xFF);
    o[at + 3] = static_cast<char>(v & 0xFF);
}

// Rounds down: 5 gives 2. Zero gives 0, the same as 1.
uint32_t floor_log2(uint32_t n) {
    uint32_t r = 0;
    while (n > 1) {
        n >>= 1;
        ++r;
    }
    return r;
}

struct Table {
    std::string_view bytes;
};

// The reasons a face is not accepted, in the parser's own words.
std::optional<std::string> parser_refusal(std::string_view d, uint32_t index) {
    if (d.size() < 12) return "malformed font";
    uint32_t magic = rd32(d, 0);
    uint64_t off = 0;
    if (magic == 0x74746366) {  // ttcf
        uint32_t n = rd32(d, 8);
        if (index >= n) return "face index is out of bounds";
        // Computed in 64 bits so that a huge index cannot wrap round and pass the check.
        if (12 + uint64_t{index} * 4 + 4 > d.size()) return "malformed font";
        off = rd32(d, 12 + size_t{index} * 4);
    } else if (magic != 0x00010000 && magic != 0x4F54544F && magic != 0x74727565) {
        return "unknown magic";
    } else if (index != 0) {
        return "face index is out of bounds";
    }
    if (off + 12 > d.size()) return "malformed font";
    // In a collection, the offset must lead to a single font and not to another collection.
    uint32_t inner = rd32(d, off);
    if (inner != 0x00010000 && inner != 0x4F54544F && inner != 0x74727565) return "unknown magic";
    uint32_t n = rd16(d, off + 4);
    if (off + 12 + uint64_t{n} * 16 > d.size()) return "malformed font";
    auto find = [&](std::string_view tag) -> std::optional<std::string_view> {
        for (uint32_t i = 0; i < n; ++i) {
            size_t r = off + 12 + size_t{i} * 16;
            if (d.substr(r, 4) == tag) {
                uint64_t to = rd32(d, r + 8), len = rd32(d, r + 12);
                // A table that runs past the end of the data is treated as missing.
                if (to + len > d.size()) return std::nullopt;
                return d.substr(to, len);
            }
        }
        return std::nullopt;
    };
    auto head = find("head");
    // 54 bytes is the full head table. subset_truetype later reads and patches it at offsets 8 to
    // 11, 50 and 51.
    if (!head || head->size() < 54) return "the head table is missing or malformed";
    auto hhea = find("hhea");
    if (!hhea || hhea->size() < 36) return "the hhea table is missing or malformed";
    auto maxp = find("maxp");
    if (!maxp || maxp->size() < 6) return "the maxp table is missing or malformed";
    return std::nullopt;
}

struct FtFace {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // The face belongs to the library, so it has to be released first. Null members are skipped,
    // which covers a start-up that failed halfway.
    ~FtFace() {
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
};

}  // namespace

// Adds the data up as big-endian 32-bit words, wrapping on overflow. A short tail is filled with
// zero bytes: 01 02 03 04 05 gives 0x01020304 + 0x05000000 = 0x06020304.
uint32_t table_checksum(std::string_view b) {
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 4 <= b.size(); i += 4) sum += rd32(b, i);
    if (i < b.size()) {
        uint32_t w = 0;
        for (size_t k = 0; k < 4; ++k) w = (w << 8) | (i + k < b.size() ? static_cast<unsigned char>(b[i + k]) : 0);
        sum += w;
    }
    return sum;
}

// Returns num_glyphs + 1 offsets, so glyph g occupies the range from entry g to entry g + 1. The
// order of the offsets and their fit within glyf are not checked here; the users of each range do
// that.
std::optional<std::vector<uint32_t>> loca_offsets(std::string_view loca, uint32_t num_glyphs, bool long_format) {
    std::vector<uint32_t> out;
    out.reserve(size_t{num_glyphs} + 1);
    for (uint32_t id = 0; id <= num_glyphs; ++id) {
        if (long_format) {
            if (size_t{id} * 4 + 4 > loca.size()) return std::nullopt;
            out.push_back(rd32(loca, size_t{id} * 4));
        } else {
            if (size_t{id} * 2 + 2 > loca.size()) return std::nullopt;
            // The short format stores half the offset, so a stored 16 means byte 32.
            out.push_back(uint32_t{rd16(loca, size_t{id} * 2)} * 2);
        }
    }
    return out;
}

std::vector<uint32_t> kept_glyph_ids(const std::vector<bool>& keep) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < keep.size(); ++i)
        if (keep[i]) out.push_back(static_cast<uint32_t>(i));
    return out;
}

// Builds the character map from runs in which character and glyph rise together. The ordered map
// yields characters in ascending order, which both subtable formats require.
std::string build_cmap(const std::map<char32_t, uint16_t>& map) {
    struct Seg {
        uint32_t start, end, glyph;
    };
    std::vector<Seg> segs;
    for (auto [c, g] : map) {
        if (!segs.empty()) {
            auto& s = segs.back();
            // A run grows only while the characters are adjacent and the distance to the glyph
            // stays the same. A, B, C mapped to 36, 37, 38 form one run; if C maps to 50 it starts
            // a new one.
            if (c == s.end + 1 && int64_t{g} - int64_t{c} == int64_t{s.glyph} - int64_t{s.start}) {
                s.end = c;
                continue;
            }
        }
        segs.push_back({static_cast<uint32_t>(c), static_cast<uint32_t>(c), g});
    }
    std::vector<Seg> bmp;
    for (const auto& s : segs)
        if (s.end <= 0xFFFE) bmp.push_back(s);
    std::string f4;
    // The format 4 length field has 16 bits. With 8188 runs plus the closing one it is 16 + 8 *
    // 8189 = 65528; one more run would make it 65536. Beyond that limit only format 12 is written.
    bool with4 = bmp.size() <= 8188;
    if (with4) {
        uint32_t seg_count = static_cast<uint32_t>(bmp.size()) + 1;
        // Binary search hints for readers: with 3 segments, search is 4, the log is 1 and the
        // remainder is 6 - 4 = 2.
        uint32_t search = 2 * (1u << floor_log2(seg_count));
        put16(f4, 4);
        put16(f4, 16 + 8 * seg_count);
        put16(f4, 0);
        put16(f4, seg_count * 2);
        put16(f4, search);
        put16(f4, floor_log2(seg_count));
        put16(f4, seg_count * 2 - search);
        for (const auto& s : bmp) put16(f4, s.end);
        // Format 4 must end with a segment for 0xFFFF. Its delta of 1, written below, wraps the
        // character to glyph 0.
        put16(f4, 0xFFFF);
        put16(f4, 0);
        for (const auto& s : bmp) put16(f4, s.start);
        put16(f4, 0xFFFF);
        // The delta is stored modulo 65536. For character 65 and glyph 36 it is -29, written as
        // 65507, and 65 + 65507 wraps back to 36.
        for (const auto& s : bmp) put16(f4, (s.glyph - s.start) & 0xFFFF);
        put16(f4, 1);
        // A zero range offset tells readers to use the delta alone, so no glyph array follows.
        for (size_t i = 0; i < seg_count; ++i) put16(f4, 0);
    }
    std::string f12;
    put16(f12, 12);
    put16(f12, 0);
    put32(f12, 16 + 12 * static_cast<uint32_t>(segs.size()));
    put32(f12, 0);
    put32(f12, static_cast<uint32_t>(segs.size()));
    for (const auto& s : segs) {
        put32(f12, s.start);
        put32(f12, s.end);
        put32(f12, s.glyph);
    }
    std::string t;
    uint32_t n = with4 ? 2 : 1;
    put16(t, 0);
    put16(t, n);
    // Subtable offsets count from the start of the cmap: 4 header bytes plus 8 per record. With
    // both formats, format 4 starts at 20 and format 12 right after it.
    uint32_t at = 4 + 8 * n;
    if (with4) {
        put16(t, 3);
        put16(t, 1);
        put32(t, at);
        at += static_cast<uint32_t>(f4.size());
    }
    put16(t, 3);
    put16(t, 10);
    put32(t, at);
    t += f4;
    t += f12;
    return t;
}

// Writes the header, the directory and then the padded tables. It takes the vector by value
// because the directory has to be sorted by tag. Each tag must be exactly four characters, or the
// directory records lose their 16-byte size.
std::string assemble_sfnt(std::vector<SfntTable> tables) {
    std::sort(tables.begin(), tables.end(), [](const SfntTable& a, const SfntTable& b) { return a.tag < b.tag; });
    uint32_t n = static_cast<uint32_t>(tables.size());
    // The largest power of two not above n, times 16. For 10 tables that is 128, with a remainder
    // of 160 - 128 = 32.
    uint32_t search = 16 * (1u << floor_log2(std::max<uint32_t>(n, 1)));
    std::string out;
    put32(out, 0x00010000);
    put16(out, n);
    put16(out, search);
    put16(out, floor_log2(std::max<uint32_t>(n, 1)));
    put16(out, 16 * n - search);
    uint32_t off = 12 + 16 * n;
    size_t head_at = std::string::npos;
    for (const auto& t : tables) {
        out += t.tag;
        put32(out, table_checksum(t.bytes));
        put32(out, off);
        put32(out, static_cast<uint32_t>(t.bytes.size()));
        if (t.tag == "head") head_at = off;
        // Offsets advance by the size rounded up to four, so 54 bytes take up 56, while the
        // directory records the true length. The padding in the next loop must agree with this, or
        // later offsets would be off.
        off += static_cast<uint32_t>((t.bytes.size() + 3) & ~size_t{3});
    }
    for (const auto& t : tables) {
        out += t.bytes;
        out.append((4 - t.bytes.size() % 4) % 4, '\0');
    }
    if (head_at != std::string::npos && head_at + 12 <= out.size()) {
        // The adjustment depends on the checksum of the finished file, so it is set last. The
        // field at offset 8 of head must be zero while both sums are taken; subset_truetype clears
        // it beforehand.
        set32(out, head_at + 8, 0xB1B0AFBAu - table_checksum(out));
    }
    return out;
}

// Maps the characters to glyphs, adds the components that composite glyphs need, empties all other
// glyphs and reassembles the font. Characters without a glyph are listed in missing_chars and do
// not make the call fail.
Result<SubsetFont> subset_truetype(std::string_view d, uint32_t face_index, const std::set<char32_t>& chars) {
    if (auto why = parser_refusal(d, face_index)) return err("字体解析失败：" + *why);
    FtFace ft;
    if (FT_Init_FreeType(&ft.lib) != 0) return err("字体解析失败：malformed font");
    if (FT_New_Memory_Face(ft.lib, reinterpret_cast<const FT_Byte*>(d.data()), static_cast<FT_Long>(d.size()),
                           static_cast<FT_Long>(face_index), &ft.face) != 0) {
        ft.face = nullptr;
        return err("字体解析失败：malformed font");
    }
    // Without a Unicode charmap, every requested character is reported as missing.
    bool unicode = FT_Select_Charmap(ft.face, FT_ENCODING_UNICODE) == 0;

    // The face's table directory.
    if (d.size() < 4) return err("字体集合里没有这一款");
    uint64_t off = 0;
    if (d.substr(0, 4) == "ttcf") {
        if (d.size() < 12 || face_index >= rd32(d, 8) || 12 + uint64_t{face_index} * 4 + 4 > d.size())
            return err("字体集合里没有这一款");
        off = rd32(d, 12 + size_t{face_index} * 4);
    } else if (face_index != 0) {
        return err("字体集合里没有这一款");
    }
    if (off + 6 > d.size()) return err("字体表目录损坏");
    uint32_t num_tables = rd16(d, off + 4);
    std::map<std::string, std::string_view> tables;
    for (uint32_t i = 0; i < num_tables; ++i) {
        uint64_t r = off + 12 + uint64_t{i} * 16;
        if (r + 16 > d.size()) return err("字体表目录损坏");
        uint64_t to = rd32(d, r + 8), len = rd32(d, r + 12);
        if (to + len > d.size()) return err("字体表目录损坏");
        // The map holds views into `d`, so nothing is copied yet. If a tag appears twice, the
        // first one is used.
        tables.emplace(std::string(d.substr(r, 4)), d.substr(to, len));
    }
    auto get = [&](const char* tag) -> std::optional<std::string_view> {
        auto it = tables.find(tag);
        if (it == tables.end()) return std::nullopt;
        return it->second;
    };
    auto head = get("head"), maxp = get("maxp"), loca = get("loca"), glyf = get("glyf");
    // OpenType fonts with CFF outlines pass the earlier checks but have no glyf or loca, and are
    // turned away here.
    if (!head || !maxp || !loca || !glyf) return err("不是 TrueType 轮廓字体（缺 glyf / loca）");
    if (maxp->size() < 6) return err("maxp 损坏");
    if (head->size() < 52) return err("head 损坏");
    uint32_t num_glyphs = rd16(*maxp, 4);
    bool long_loca = rd16(*head, 50) == 1;
    auto offsets = loca_offsets(*loca, num_glyphs, long_loca);
    if (!offsets) return err("loca 损坏");

    std::vector<bool> keep(num_glyphs, false);
    // Glyph 0 is what readers show for unmapped characters, so it is kept whatever was requested.
    if (num_glyphs) keep[0] = true;
    SubsetFont out;
    std::map<char32_t, uint16_t> cmap;
    for (char32_t c : chars) {
        FT_UInt g = unicode ? FT_Get_Char_Index(ft.face, static_cast<FT_ULong>(c)) : 0;
        if (g != 0 && g < num_glyphs) {
            cmap[c] = static_cast<uint16_t>(g);
            keep[g] = true;
        } else {
            out.missing_chars.push_back(c);
        }
    }

    // Follows composite glyphs to their components, and on to the components of those. A glyph is
    // marked before it is pushed, so each is handled at most once and a reference cycle still
    // ends.
    std::vector<uint32_t> stack = kept_glyph_ids(keep);
    while (!stack.empty()) {
        uint32_t g = stack.back();
        stack.pop_back();
        uint32_t start = (*offsets)[g], end = (*offsets)[g + 1];
        // Skips empty glyphs and ranges that are reversed or run outside glyf.
        if (end < start || end > glyf->size() || end - start < 2) continue;
        std::string_view gd = glyf->substr(start, end - start);
        // A contour count of zero or more means a simple glyph; a negative one marks a composite.
        if (static_cast<int16_t>(rd16(gd, 0)) >= 0) continue;
        // Component records start after the 10-byte glyph header, which holds the contour count
        // and the bounding box.
        size_t at = 10;
        for (int k = 0; k < 256; ++k) {
            if (at + 4 > gd.size()) break;
            uint16_t flags = rd16(gd, at);
            uint16_t comp = rd16(gd, at + 2);
            if (comp < num_glyphs && !keep[comp]) {
                keep[comp] = true;
                stack.push_back(comp);
            }
            // The flags, the glyph index and two one-byte arguments take 6 bytes. Word-sized
            // arguments add 2, and a scale adds 2, 4 or 8 depending on its form. With flags 0x0021
            // the step is 8 bytes and another component follows.
            at += 6;
            if (flags & 0x0001) at += 2;
            if (flags & 0x0008) at += 2;
            else if (flags & 0x0040) at += 4;
            else if (flags & 0x0080) at += 8;
            if (!(flags & 0x0020)) break;
        }
    }

    std::string new_glyf, new_loca;
    new_loca.reserve((size_t{num_glyphs} + 1) * 4);
    // A dropped glyph adds an offset but no data, so its range is empty and all IDs stay put. With
    // three glyphs, keeping 0 (50 bytes) and 2 (30 bytes) gives the offsets 0, 52, 52, 84.
    for (uint32_t g = 0; g < num_glyphs; ++g) {
        put32(new_loca, static_cast<uint32_t>(new_glyf.size()));
        if (!keep[g]) continue;
        uint32_t start = (*offsets)[g], end = (*offsets)[g + 1];
        if (end >= start && end <= glyf->size()) new_glyf.append(glyf->substr(start, end - start));
        new_glyf.append((4 - new_glyf.size() % 4) % 4, '\0');
    }
    put32(new_loca, static_cast<uint32_t>(new_glyf.size()));

    std::string new_head(*head);
    if (new_head.size() < 54) return err("head 损坏");
    set32(new_head, 8, 0);
    // Declares long offsets, because new_loca was written with 32-bit entries whatever the source
    // used.
    new_head[50] = 0;
    new_head[51] = 1;
    // Keeps the 32-byte header of post, or zeros if the face has none. Version 3 declares that no
    // glyph names follow, so the names can be left out.
    std::string post(32, '\0');
    if (auto p = get("post")) std::copy_n(p->begin(), std::min<size_t>(32, p->size()), post.begin());
    set32(post, 0, 0x00030000);

    std::vector<SfntTable> outt;
    outt.push_back({"head", std::move(new_head)});
    outt.push_back({"loca", std::move(new_loca)});
    outt.push_back({"glyf", std::move(new_glyf)});
    outt.push_back({"cmap", build_cmap(cmap)});
    outt.push_back({"post", std::move(post)});
    // These tables are copied unchanged, which works because the glyph count and IDs are the same
    // as in the source. Tables the face lacks are skipped, and those not listed are left out. The
    // space in "cvt " is part of the tag.
    for (const char* tag : {"hhea", "maxp", "OS/2", "hmtx", "name", "cvt ", "fpgm", "prep", "gasp", "vhea", "vmtx"}) {
        if (auto t = get(tag)) outt.push_back({tag, std::string(*t)});
    }
    out.bytes = assemble_sfnt(std::move(outt));
    // Counts glyph 0 and the components pulled in by composites, so it can exceed the number of
    // characters asked for.
    out.glyph_count = static_cast<size_t>(std::count(keep.begin(), keep.end(), true));
    return out;
}

}  // namespace telka_desktop_lib::store::ofd::fontembed
