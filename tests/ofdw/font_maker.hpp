// Small TrueType fonts made by the tests: named faces with chosen styles,
// embedding bits and glyphs, single files or collections.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "store/ofd/fontembed.hpp"
#include "util/utf8.hpp"

namespace ofdw_fonts {

namespace fe = telka_desktop_lib::store::ofd::fontembed;

// Appends the low 16 bits with the high byte first, as font files require. Higher bits are
// dropped, so a negative int passed in comes out as its two's complement.
inline void p16(std::string& o, uint32_t v) {
    o.push_back(static_cast<char>((v >> 8) & 0xFF));
    o.push_back(static_cast<char>(v & 0xFF));
}
inline void p32(std::string& o, uint32_t v) {
    p16(o, v >> 16);
    p16(o, v & 0xFFFF);
}

// With the defaults this gives three glyphs: 0, plus 1 and 2 for A and B. Values are written as
// given, so a test can also describe odd faces.
struct FaceRecipe {
    // Each entry becomes its own name record with the same ID and language.
    std::vector<std::string> families{"Test Sans"};  // name ID 1 (ASCII, Windows UTF-16)
    std::string style = "Regular";                    // name ID 2
    uint16_t fs_type = 0;
    uint16_t weight = 400;
    // Bit 6 is the OS/2 flag for a regular face; a bold or italic recipe has to replace it.
    uint16_t fs_selection = 0x40;
    bool glyf = true;
    bool short_loca = false;
    // Characters mapped to glyph ids; glyph count = max id + 1 (at least 1).
    std::map<char32_t, uint16_t> cmap{{U'A', 1}, {U'B', 2}};
    // Composite glyphs: glyph id -> component ids.
    std::map<uint16_t, std::vector<uint16_t>> composites;
    // A non-zero value is taken as it is, even when the character map points beyond it.
    uint16_t num_glyphs = 0;  // 0 = from cmap and composites
};

inline std::string utf16be(const std::string& ascii_or_utf8) {
    std::string o;
    size_t i = 0;
    while (i < ascii_or_utf8.size()) {
        char32_t c = telka_desktop_lib::util::utf8_next(ascii_or_utf8, i);
        if (c >= 0x10000) {
            // Code points above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, which gives
            // D83D DE00.
            c -= 0x10000;
            p16(o, 0xD800 + (c >> 10));
            p16(o, 0xDC00 + (c & 0x3FF));
        } else {
            p16(o, c);
        }
    }
    return o;
}

inline std::string name_table(const FaceRecipe& f) {
    std::vector<std::pair<uint16_t, std::string>> recs;
    for (const auto& fam : f.families) recs.emplace_back(1, utf16be(fam));
    recs.emplace_back(2, utf16be(f.style));
    std::string storage, o;
    p16(o, 0);
    p16(o, static_cast<uint32_t>(recs.size()));
    // Strings start after the 6-byte header and the 12-byte records, so two records put them at
    // 30.
    p16(o, 6 + 12 * static_cast<uint32_t>(recs.size()));
    for (const auto& [id, s] : recs) {
        p16(o, 3);
        p16(o, 1);
        p16(o, 0x409);
        p16(o, id);
        p16(o, static_cast<uint32_t>(s.size()));
        // The offset counts from the start of the string area and must be taken before the string
        // is appended.
        p16(o, static_cast<uint32_t>(storage.size()));
        storage += s;
    }
    return o + storage;
}

// A square of side 100 at (x, x).
inline std::string simple_glyph(int x) {
    std::string g;
    p16(g, 1);
    p16(g, x);
    p16(g, x);
    p16(g, x + 100);
    p16(g, x + 100);
    p16(g, 3);  // endPts
    p16(g, 0);  // no instructions
    // Flag 1 marks a point on the curve and sets no short or repeat bits, so every coordinate is a
    // 16-bit difference.
    for (int i = 0; i < 4; ++i) g.push_back(1);
    int xs[4] = {x, x + 100, x + 100, x}, ys[4] = {x, x, x + 100, x + 100};
    int px = 0, py = 0;
    for (int v : xs) {
        // Coordinates are stored as steps from the previous point: x = 10 gives 10, 100, 0, -100.
        p16(g, static_cast<uint16_t>(v - px));
        px = v;
    }
    for (int v : ys) {
        p16(g, static_cast<uint16_t>(v - py));
        py = v;
    }
    return g;
}

inline std::string composite_glyph(const std::vector<uint16_t>& parts) {
    std::string g;
    p16(g, 0xFFFF);  // -1 contours
    p16(g, 0);
    p16(g, 0);
    p16(g, 300);
    p16(g, 300);
    for (size_t i = 0; i < parts.size(); ++i) {
        // 0x0001 makes the arguments words, 0x0002 makes them x/y offsets, and 0x0020 announces
        // another component. Two parts therefore carry 0x23 and 0x03; the bit must be missing on
        // the last.
        uint16_t flags = 0x0001 | 0x0002 | (i + 1 < parts.size() ? 0x0020 : 0);
        p16(g, flags);
        p16(g, parts[i]);
        p16(g, 10);
        p16(g, 10);
    }
    return g;
}

inline std::string make_face(const FaceRecipe& f) {
    uint32_t n = f.num_glyphs;
    if (!n) {
        n = 1;
        // Ids start at 0, so the highest id in use needs a count one larger.
        for (auto [c, g] : f.cmap) n = std::max<uint32_t>(n, g + 1u);
        for (const auto& [g, parts] : f.composites) {
            n = std::max<uint32_t>(n, g + 1u);
            for (auto p : parts) n = std::max<uint32_t>(n, p + 1u);
        }
    }
    std::vector<fe::SfntTable> t;
    std::string head;
    p32(head, 0x00010000);
    p32(head, 0x00010000);
    p32(head, 0);
    p32(head, 0x5F0F3CF5);
    p16(head, 0);
    p16(head, 1000);
    head.append(16, '\0');
    p16(head, 0);
    p16(head, 0);
    p16(head, 1000);
    p16(head, 1000);
    p16(head, 0);
    p16(head, 8);
    p16(head, 2);
    // This tells readers the width of loca entries and has to agree with how loca is written
    // below.
    p16(head, f.short_loca ? 0 : 1);
    p16(head, 0);
    t.push_back({"head", head});
    std::string hhea;
    p32(hhea, 0x00010000);
    p16(hhea, 800);
    p16(hhea, static_cast<uint16_t>(-200));
    p16(hhea, 0);
    p16(hhea, 1000);
    hhea.append(22, '\0');
    // Every glyph gets a full metric, so this count must equal the number of pairs in hmtx.
    p16(hhea, n);
    t.push_back({"hhea", hhea});
    std::string maxp;
    p32(maxp, 0x00010000);
    p16(maxp, n);
    for (uint32_t v : {100u, 10u, 100u, 10u, 2u, 0u, 0u, 0u, 0u, 0u, 0u, 4u, 2u}) p16(maxp, v);
    t.push_back({"maxp", maxp});
    std::string os2;
    p16(os2, 4);
    p16(os2, 500);
    p16(os2, f.weight);
    p16(os2, 5);
    p16(os2, f.fs_type);
    // Padding to 62 puts fsSelection at its fixed offset; 96 is the full length of a version 4
    // table.
    os2.append(62 - os2.size(), '\0');
    p16(os2, f.fs_selection);
    os2.append(96 - os2.size(), '\0');
    t.push_back({"OS/2", os2});
    t.push_back({"name", name_table(f)});
    std::string hmtx;
    for (uint32_t i = 0; i < n; ++i) {
        p16(hmtx, 500);
        p16(hmtx, 0);
    }
    t.push_back({"hmtx", hmtx});
    std::map<char32_t, uint16_t> cm(f.cmap.begin(), f.cmap.end());
    t.push_back({"cmap", fe::build_cmap(cm)});
    std::string post;
    p32(post, 0x00030000);
    post.append(28, '\0');
    t.push_back({"post", post});
    if (f.glyf) {
        std::string glyf, loca;
        for (uint32_t g = 0; g < n; ++g) {
            // The short form stores half the offset, which loses nothing because glyphs are padded
            // to multiples of four; a 34-byte square takes 36.
            if (f.short_loca) p16(loca, static_cast<uint32_t>(glyf.size() / 2));
            else p32(loca, static_cast<uint32_t>(glyf.size()));
            if (auto it = f.composites.find(static_cast<uint16_t>(g)); it != f.composites.end())
                glyf += composite_glyph(it->second);
            else
                glyf += simple_glyph(static_cast<int>(g * 10));
            glyf.append((4 - glyf.size() % 4) % 4, '\0');
        }
        // One entry more than there are glyphs, since a glyph's length is the next offset minus
        // its own.
        if (f.short_loca) p16(loca, static_cast<uint32_t>(glyf.size() / 2));
        else p32(loca, static_cast<uint32_t>(glyf.size()));
        t.push_back({"glyf", glyf});
        t.push_back({"loca", loca});
    } else {
        t.push_back({"CFF ", std::string(16, '\0')});
    }
    std::string out = fe::assemble_sfnt(t);
    if (!f.glyf) {
        // Faces with a CFF table are recognised by the tag OTTO in the first four bytes.
        out[0] = 'O';
        out[1] = 'T';
        out[2] = 'T';
        out[3] = 'O';
    }
    return out;
}

// A collection of faces; `claimed` overrides the face count in the header.
inline std::string make_collection(const std::vector<std::string>& faces, uint32_t claimed = 0) {
    std::string o = "ttcf";
    p32(o, 0x00010000);
    p32(o, claimed ? claimed : static_cast<uint32_t>(faces.size()));
    // A claim above the real number still gets a slot for each claimed face; a smaller one changes
    // only the header count.
    uint32_t n = claimed ? std::max<uint32_t>(claimed, static_cast<uint32_t>(faces.size())) : static_cast<uint32_t>(faces.size());
    uint32_t at = 12 + 4 * n;
    std::vector<uint32_t> offs;
    for (const auto& f : faces) {
        offs.push_back(at);
        at += static_cast<uint32_t>((f.size() + 3) & ~size_t{3});
    }
    // Surplus slots repeat the last face, so a claim needs at least one real face.
    for (uint32_t i = 0; i < n; ++i) p32(o, i < offs.size() ? offs[i] : offs.back());
    // Table offsets inside a collection count from the start of the file.
    for (size_t k = 0; k < faces.size(); ++k) {
        std::string f = faces[k];
        uint32_t nt = (static_cast<unsigned char>(f[4]) << 8) | static_cast<unsigned char>(f[5]);
        for (uint32_t i = 0; i < nt; ++i) {
            // Table records are 16 bytes after a 12-byte header, with the offset 8 bytes in: 20
            // for the first, 36 for the second.
            size_t r = 12 + 16 * i + 8;
            uint32_t v = (uint32_t(static_cast<unsigned char>(f[r])) << 24) | (uint32_t(static_cast<unsigned char>(f[r + 1])) << 16) |
                         (uint32_t(static_cast<unsigned char>(f[r + 2])) << 8) | static_cast<unsigned char>(f[r + 3]);
            v += offs[k];
            f[r] = static_cast<char>(v >> 24);
            f[r + 1] = static_cast<char>((v >> 16) & 0xFF);
            f[r + 2] = static_cast<char>((v >> 8) & 0xFF);
            f[r + 3] = static_cast<char>(v & 0xFF);
        }
        o += f;
        // This padding must match the rounding used for `at`, or the offsets already written would
        // miss the later faces.
        o.append((4 - o.size() % 4) % 4, '\0');
    }
    return o;
}

}  // namespace ofdw_fonts
