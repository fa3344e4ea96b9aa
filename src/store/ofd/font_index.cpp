// The installed-font index and the lookup of a face for a font request. Every
// read is a bounded positioned read; no font file is read whole.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "store/ofd/fontembed.hpp"
#include "store/reading/ofd_package.hpp"
#include "store/reading/ofd_render_font.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::fontembed {

namespace {

constexpr uint32_t kMaxFaces = 64;
constexpr uint32_t kMaxTables = 200;
constexpr uint32_t kMaxNameTable = 1048576;
constexpr uint32_t kMaxOs2 = 128;

uint16_t be16(std::string_view s, size_t at) {
    return static_cast<uint16_t>((static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]));
}
uint32_t be32(std::string_view s, size_t at) {
    return (uint32_t{be16(s, at)} << 16) | be16(s, at + 2);
}

std::string fold(std::string_view s) { return pkg::unicode_lower(util::trim_ws(s)); }

std::string decode_utf16be(std::string_view b) {
    std::string out;
    size_t n = b.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        char32_t u = be16(b, i * 2);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < n) {
                char32_t lo = be16(b, (i + 1) * 2);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    util::utf8_append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    ++i;
                    continue;
                }
            }
            u = 0xFFFD;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        util::utf8_append(out, u);
    }
    return out;
}

bool font_extension(const fs::path& p) {
    std::string name = p.filename().string();
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = name.substr(dot + 1);
    if (!util::utf8_valid(ext)) return false;
    ext = util::lower_ascii(ext);
    return ext == "ttf" || ext == "ttc" || ext == "otf" || ext == "otc";
}

// Compared component by component, as paths sort.
bool path_less(const fs::path& a, const fs::path& b) { return a.compare(b) < 0; }

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::optional<FontFace> read_face(int fd, const fs::path& file, uint64_t offset, uint32_t index) {
    auto head = read_exact_at(fd, offset, 12);
    if (!head) return std::nullopt;
    uint32_t num_tables = std::min<uint32_t>(be16(*head, 4), kMaxTables);
    auto recs = read_exact_at(fd, offset + 12, size_t{num_tables} * 16);
    if (!recs) return std::nullopt;
    FontFace face;
    face.font_path = file;
    face.face_index = index;
    std::optional<std::pair<uint32_t, uint32_t>> name_at, os2_at;
    for (uint32_t i = 0; i < num_tables; ++i) {
        std::string_view r(recs->data() + i * 16, 16);
        std::string_view tag = r.substr(0, 4);
        uint32_t off = be32(r, 8), len = be32(r, 12);
        if (tag == "name" && !name_at) name_at = std::make_pair(off, std::min(len, kMaxNameTable));
        else if (tag == "OS/2" && !os2_at) os2_at = std::make_pair(off, std::min(len, kMaxOs2));
        else if (tag == "glyf") face.has_glyf = true;
    }
    if (!name_at) return std::nullopt;
    auto name = read_exact_at(fd, name_at->first, name_at->second);
    if (!name) return std::nullopt;
    std::vector<std::string> families, styles;
    const std::string& t = *name;
    if (t.size() >= 6) {
        uint32_t count = be16(t, 2), storage = be16(t, 4);
        for (uint32_t i = 0; i < count; ++i) {
            size_t at = 6 + size_t{i} * 12;
            if (at + 12 > t.size()) break;
            uint16_t platform = be16(t, at), encoding = be16(t, at + 2), name_id = be16(t, at + 6);
            uint32_t len = be16(t, at + 8), off = be16(t, at + 10);
            if (name_id != 1 && name_id != 2 && name_id != 4 && name_id != 16 && name_id != 17) continue;
            uint64_t start = uint64_t{storage} + off;
            if (start + len > t.size()) continue;
            std::string_view raw(t.data() + start, len);
            std::string text;
            if (platform == 0 || (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10))) {
                text = decode_utf16be(raw);
            } else if (platform == 1 && encoding == 0) {
                if (!std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                    continue;
                text = std::string(raw);
            } else {
                continue;
            }
            text = fold(text);
            if (text.empty()) continue;
            (name_id == 2 || name_id == 17 ? styles : families).push_back(std::move(text));
        }
    }
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    if (families.empty()) return std::nullopt;
    face.families = std::move(families);
    uint16_t fs_selection = 0;
    bool heavy = false;
    if (os2_at) {
        if (auto os2 = read_exact_at(fd, os2_at->first, os2_at->second)) {
            if (os2->size() > 9) {
                face.fs_type = be16(*os2, 8);
                if (os2->size() >= 64) fs_selection = be16(*os2, 62);
                heavy = be16(*os2, 4) >= 600;
            } else if (os2->size() >= 6) {
                heavy = be16(*os2, 4) >= 600;
            }
        }
    }
    std::string joined;
    for (const auto& s : styles) {
        if (!joined.empty()) joined += ' ';
        joined += s;
    }
    auto has = [&](const char* w) { return joined.find(w) != std::string::npos; };
    face.bold = heavy || (fs_selection & 0x20) || has("bold") || has("heavy") || has("black");
    face.italic = (fs_selection & 0x01) || has("italic") || has("oblique");
    return face;
}

bool passes(const FontFace& f, std::string* reason) {
    if ((f.fs_type & 0x000F) == 2) *reason = "字体授权禁止嵌入";
    else if (f.fs_type & 0x0100) *reason = "字体授权不允许子集化嵌入";
    else if (f.fs_type & 0x0200) *reason = "字体授权只允许嵌入点阵";
    else if (!f.has_glyf) *reason = kNotTrueType;
    else return true;
    return false;
}

using AliasRow = render::FamilyAlias;

// The Windows families whose Latin letters are half an em wide map first to
// installed faces with half-em ASCII, so that line breaks match Windows.
const std::vector<AliasRow>& half_width_faces() {
    static const std::vector<AliasRow> rows{
        {{"宋体", "simsun", "nsimsun", "新宋体", "宋体-简"}, {"AR PL UMing CN"}},
        {{"仿宋", "fangsong", "仿宋_gb2312", "fangsong_gb2312"}, {"AR PL UMing CN"}},
        {{"楷体", "kaiti", "kaiti_gb2312", "楷体_gb2312"}, {"AR PL UKai CN"}},
        {{"黑体", "simhei"}, {"WenQuanYi Zen Hei Mono"}},
    };
    return rows;
}

void append_group(const std::vector<AliasRow>& rows, const std::string& key, std::vector<std::string>& out) {
    for (const auto& r : rows) {
        if (std::find(r.keys.begin(), r.keys.end(), key) != r.keys.end()) {
            out.insert(out.end(), r.families.begin(), r.families.end());
            return;
        }
    }
}

}  // namespace

std::optional<std::string> read_exact_at(int fd, uint64_t offset, size_t length) {
    std::string out(length, '\0');
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<size_t>(n);
    }
    return out;
}

void scan_font_dir(const fs::path& folder, int depth, std::vector<fs::path>& files) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) return;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code e2;
        if (it->is_directory(e2)) {
            if (depth < 3) scan_font_dir(it->path(), depth + 1, files);
            continue;
        }
        if (font_extension(it->path())) files.push_back(it->path());
    }
}

std::vector<FontFace> read_font_faces(const fs::path& file) {
    std::vector<FontFace> out;
    Fd f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return out;
    auto head = read_exact_at(f.fd, 0, 12);
    if (!head) return out;
    std::vector<uint64_t> offsets;
    if (head->compare(0, 4, "ttcf") == 0) {
        uint32_t n = std::min(be32(*head, 8), kMaxFaces);
        auto table = read_exact_at(f.fd, 12, size_t{n} * 4);
        if (!table) return out;
        for (uint32_t i = 0; i < n; ++i) offsets.push_back(be32(*table, i * 4));
    } else {
        offsets.push_back(0);
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (auto face = read_face(f.fd, file, offsets[i], static_cast<uint32_t>(i))) out.push_back(std::move(*face));
    }
    return out;
}

SystemFontIndex build_font_index(const std::vector<fs::path>& folders) {
    std::vector<fs::path> files;
    for (const auto& d : folders) scan_font_dir(d, 0, files);
    std::sort(files.begin(), files.end(), path_less);
    files.erase(std::unique(files.begin(), files.end()), files.end());
    SystemFontIndex index;
    for (const auto& f : files) {
        auto faces = read_font_faces(f);
        index.insert(index.end(), std::make_move_iterator(faces.begin()), std::make_move_iterator(faces.end()));
    }
    return index;
}

std::vector<fs::path> index_font_folders() {
    std::vector<fs::path> out;
    auto env = [](const char* k) -> std::optional<std::string> {
        const char* v = std::getenv(k);
        if (!v || !*v) return std::nullopt;
        return std::string(v);
    };
    if (auto w = env("WINDIR")) out.push_back(fs::path(*w) / "Fonts");
    else if (auto s = env("SystemRoot")) out.push_back(fs::path(*s) / "Fonts");
    if (auto l = env("LOCALAPPDATA")) out.push_back(fs::path(*l) / "Microsoft" / "Windows" / "Fonts");
    out.emplace_back("/usr/share/fonts");
    out.emplace_back("/usr/local/share/fonts");
    if (auto xdg = env("XDG_DATA_HOME")) out.push_back(fs::path(*xdg) / "fonts");
    if (auto home = env("HOME")) {
        out.push_back(fs::path(*home) / ".local" / "share" / "fonts");
        out.push_back(fs::path(*home) / ".fonts");
    }
    return out;
}

SystemFontIndex build_system_font_index() { return build_font_index(index_font_folders()); }

const SystemFontIndex& system_font_index() {
    static const SystemFontIndex index = build_system_font_index();
    return index;
}

std::optional<FontFace> nearest_style_face(const SystemFontIndex& index, std::string_view name, bool want_bold,
                                           bool want_italic) {
    std::string key = fold(name);
    if (key.empty() || index.empty()) return std::nullopt;
    const FontFace* best = nullptr;
    int best_score = 4;
    for (const auto& f : index) {
        if (!std::binary_search(f.families.begin(), f.families.end(), key)) continue;
        int score = (f.bold != want_bold ? 2 : 0) + (f.italic != want_italic ? 1 : 0);
        if (score < best_score) {
            best = &f;
            best_score = score;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

std::vector<std::string> alias_families(std::string_view requested) {
    std::string key = fold(requested);
    std::vector<std::string> out;
    append_group(half_width_faces(), key, out);
    append_group(render::family_aliases(), key, out);
    return out;
}

FontLookup find_font_in(const SystemFontIndex& index, const std::vector<std::string>& names, bool want_bold,
                        bool want_italic) {
    std::vector<std::string> kept;
    for (const auto& n : names) {
        std::string t(util::trim_ws(n));
        if (!t.empty()) kept.push_back(std::move(t));
    }
    auto wishes = [&](const std::string& n) {
        std::string l = fold(n);
        return std::make_pair(want_bold || l.find("bold") != std::string::npos,
                              want_italic || l.find("italic") != std::string::npos);
    };
    for (const auto& n : kept) {
        auto [b, i] = wishes(n);
        if (auto f = nearest_style_face(index, n, b, i)) {
            std::string reason;
            if (!passes(*f, &reason)) return reason;
            return *f;
        }
    }
    for (const auto& n : kept) {
        auto [b, i] = wishes(n);
        for (const auto& fam : alias_families(n)) {
            if (auto f = nearest_style_face(index, fam, b, i)) {
                std::string reason;
                if (passes(*f, &reason)) return *f;
            }
        }
    }
    return std::string("本机没有这款字体");
}

std::optional<FontFace> truetype_stand_in(const SystemFontIndex& index, std::string_view family, bool want_bold,
                                          bool want_italic) {
    std::string key = fold(family);
    bool sans = key.find("sans") != std::string::npos || key.find("hei") != std::string::npos ||
                key.find("gothic") != std::string::npos || key.find("黑") != std::string::npos;
    for (const auto& fam : alias_families(sans ? "黑体" : "宋体")) {
        if (auto f = nearest_style_face(index, fam, want_bold, want_italic)) {
            std::string reason;
            if (passes(*f, &reason)) return f;
        }
    }
    return std::nullopt;
}

FontLookup find_system_font(const std::vector<std::string>& names, bool want_bold, bool want_italic) {
    return find_font_in(system_font_index(), names, want_bold, want_italic);
}

}  // namespace telka_desktop_lib::store::ofd::fontembed

namespace telka_desktop_lib::store::ofd::fontembed {

namespace {

// The labels of the outcomes that `key_of` gives a key (empty: left out),
// grouped by that key in the order keys first occur, each label once per
// group and joined with "、": (key, labels).
template <class KeyOf>
std::vector<std::pair<std::string, std::string>> labels_by(const std::vector<FontOutcome>& fonts, KeyOf key_of) {
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const auto& f : fonts) {
        std::string key = key_of(f);
        if (key.empty()) continue;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
        if (it == groups.end()) {
            groups.push_back({key, {}});
            it = groups.end() - 1;
        }
        if (std::find(it->second.begin(), it->second.end(), f.label) == it->second.end()) it->second.push_back(f.label);
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& [key, labels] : groups) {
        std::string joined;
        for (const auto& l : labels) {
            if (!joined.empty()) joined += "、";
            joined += l;
        }
        out.emplace_back(std::move(key), std::move(joined));
    }
    return out;
}

}  // namespace

std::vector<std::string> unembedded_notes(const std::vector<FontOutcome>& fonts) {
    std::vector<std::string> out;
    for (const auto& [reason, labels] : labels_by(fonts, [](const FontOutcome& f) {
             return f.embedded ? std::string() : f.detail;
         }))
        out.push_back("字体未嵌入（" + reason + "）：" + labels + "。对方电脑没装这些字体时会用替代字体显示，字的位置不变");
    return out;
}

std::vector<std::string> substitution_notes(const std::vector<FontOutcome>& fonts) {
    std::vector<std::string> out;
    for (const auto& [file, labels] : labels_by(fonts, [](const FontOutcome& f) {
             return f.embedded ? f.stand_in : std::string();
         }))
        out.push_back("字体已替换：" + labels + " 在本机是 CFF 轮廓字体，无法嵌入，OFD 里改嵌 " + file +
                      " 的字形，字样与 Word、PDF 不同（字的位置不变）");
    return out;
}

}  // namespace telka_desktop_lib::store::ofd::fontembed
