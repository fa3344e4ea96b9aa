#include "store/records/folderscan.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <unicode/ucnv.h>

#include "base/limits.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::folderscan {

namespace {

std::string zip_err_text(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string s = zip_error_strerror(&e);
    zip_error_fini(&e);
    return s;
}

std::string zip_err_text(zip_t* z) { return zip_error_strerror(zip_get_error(z)); }

// Validity and the highest scalar value of a UTF-8 text.
bool utf8_scan(std::string_view s, char32_t& max_cp) {
    max_cp = 0;
    for (std::size_t i = 0; i < s.size();) {
        auto b0 = static_cast<unsigned char>(s[i]);
        int n;
        char32_t cp;
        if (b0 < 0x80) { n = 0; cp = b0; }
        else if ((b0 & 0xE0) == 0xC0) { n = 1; cp = b0 & 0x1F; }
        else if ((b0 & 0xF0) == 0xE0) { n = 2; cp = b0 & 0x0F; }
        else if ((b0 & 0xF8) == 0xF0) { n = 3; cp = b0 & 0x07; }
        else return false;
        if (n > 0 && i + n >= s.size()) return false;
        for (int k = 1; k <= n; ++k) {
            auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp > max_cp) max_cp = cp;
        i += n + 1;
    }
    return true;
}

// Decodes with the converter and turns any U+001A substitution of a malformed
// sequence into U+FFFD.
std::string decode_with(const char* charset, std::string_view bytes) {
    UErrorCode st = U_ZERO_ERROR;
    UConverter* cv = ucnv_open(charset, &st);
    if (U_FAILURE(st)) return std::string(bytes);
    std::u16string u(bytes.size() + 4, u'\0');
    st = U_ZERO_ERROR;
    UChar* target = reinterpret_cast<UChar*>(u.data());
    UChar* tlimit = target + u.size();
    const char* src = bytes.data();
    const char* slimit = src + bytes.size();
    std::u16string decoded;
    for (;;) {
        UChar* tstart = reinterpret_cast<UChar*>(u.data());
        target = tstart;
        st = U_ZERO_ERROR;
        ucnv_toUnicode(cv, &target, tlimit, &src, slimit, nullptr, true, &st);
        decoded.append(reinterpret_cast<const char16_t*>(tstart), static_cast<std::size_t>(target - tstart));
        if (st == U_BUFFER_OVERFLOW_ERROR) continue;
        break;
    }
    ucnv_close(cv);
    std::string out;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        char32_t c = decoded[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < decoded.size() && decoded[i + 1] >= 0xDC00 &&
            decoded[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (decoded[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c == 0x1A) c = 0xFFFD;
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

class ZipFile {
public:
    explicit ZipFile(zip_file_t* f) : f_(f) {}
    ~ZipFile() { if (f_) zip_fclose(f_); }
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;
    zip_file_t* get() const { return f_; }

private:
    zip_file_t* f_;
};

}  // namespace

ZipArchive& ZipArchive::operator=(ZipArchive&& o) noexcept {
    if (this != &o) {
        if (z_) zip_discard(z_);
        z_ = o.z_;
        o.z_ = nullptr;
        path_ = std::move(o.path_);
        raw_names_ = std::move(o.raw_names_);
        names_read_ = o.names_read_;
    }
    return *this;
}

ZipArchive::~ZipArchive() {
    if (z_) zip_discard(z_);
}

namespace {

std::uint64_t le_at(const std::string& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(k)]);
    return v;
}

bool read_at(std::ifstream& in, std::uint64_t offset, std::size_t n, std::string& out) {
    out.assign(n, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    return in.read(out.data(), static_cast<std::streamsize>(n)) && static_cast<std::size_t>(in.gcount()) == n;
}

// The directory's names in entry order; empty when anything does not add up.
// Reads at most the end record area plus a bounded directory.
std::vector<std::string> central_directory_names(const fs::path& path) {
    constexpr std::uint64_t kMaxDirectoryBytes = 64ull << 20;
    std::vector<std::string> names;
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    auto end = static_cast<std::uint64_t>(in.tellg());
    std::uint64_t tail_len = std::min<std::uint64_t>(end, 22 + 65535);
    std::string tail;
    if (tail_len < 22 || !read_at(in, end - tail_len, tail_len, tail)) return {};
    std::size_t eocd = std::string::npos;
    for (std::size_t i = tail.size() - 22 + 1; i-- > 0;)
        if (tail.compare(i, 4, "PK\x05\x06") == 0) { eocd = i; break; }
    if (eocd == std::string::npos) return {};
    std::uint64_t count = le_at(tail, eocd + 10, 2), size = le_at(tail, eocd + 12, 4),
                  offset = le_at(tail, eocd + 16, 4);
    if (count == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
        std::uint64_t locator = end - tail_len + eocd;
        std::string loc, rec;
        if (locator < 20 || !read_at(in, locator - 20, 20, loc) || loc.compare(0, 4, "PK\x06\x07") != 0) return {};
        if (!read_at(in, le_at(loc, 8, 8), 56, rec) || rec.compare(0, 4, "PK\x06\x06") != 0) return {};
        count = le_at(rec, 32, 8);
        size = le_at(rec, 40, 8);
        offset = le_at(rec, 48, 8);
    }
    if (count > kMaxZipEntries || size > kMaxDirectoryBytes || offset > end || size > end - offset) return {};
    std::string dir;
    if (!read_at(in, offset, static_cast<std::size_t>(size), dir)) return {};
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at + 46 > dir.size() || dir.compare(at, 4, "PK\x01\x02") != 0) return {};
        std::size_t name_len = le_at(dir, at + 28, 2), extra = le_at(dir, at + 30, 2), comment = le_at(dir, at + 32, 2);
        if (at + 46 + name_len > dir.size()) return {};
        names.push_back(dir.substr(at + 46, name_len));
        at += 46 + name_len + extra + comment;
    }
    return names;
}

}  // namespace

std::string ZipArchive::full_raw_name(std::uint64_t index) const {
    if (!names_read_) {
        names_read_ = true;
        if (!path_.empty()) raw_names_ = central_directory_names(path_);
    }
    return index < raw_names_.size() ? raw_names_[index] : std::string();
}

std::uint64_t ZipArchive::entry_count() const {
    zip_int64_t n = zip_get_num_entries(z_, 0);
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

Result<ZipArchive> open_zip(const fs::path& archive) {
    {
        std::ifstream probe(archive, std::ios::binary);
        if (!probe) return err("打开压缩包失败: " + std::string(std::strerror(errno ? errno : ENOENT)));
    }
    std::error_code ec;
    if (fs::is_directory(archive, ec)) return err("打开压缩包失败: " + std::string(std::strerror(EISDIR)));
    int code = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (!z) return err("读取压缩包失败，文件可能已损坏或不是 zip 格式: " + zip_err_text(code));
    ZipArchive za(z, archive);
    std::uint64_t count = za.entry_count();
    if (count > kMaxZipEntries)
        return err("压缩包里有 " + std::to_string(count) + " 个文件，超过上限 " + std::to_string(kMaxZipEntries) +
                   "，请解压后挑选上传");
    return za;
}

std::string decode_entry_name(std::string_view raw) {
    char32_t max_cp = 0;
    if (utf8_scan(raw, max_cp) && (max_cp < 0x80 || max_cp >= 0x800)) return std::string(raw);
    auto starts = [&](std::string_view p) { return raw.substr(0, p.size()) == p; };
    if (starts("\xEF\xBB\xBF")) return decode_with("UTF-8", raw.substr(3));
    if (starts("\xFF\xFE")) return decode_with("UTF-16LE", raw.substr(2));
    if (starts("\xFE\xFF")) return decode_with("UTF-16BE", raw.substr(2));
    return decode_with("GBK", raw);
}

std::string safe_entry_file_name(std::string_view path) {
    auto cut = path.find_last_of("/\\");
    std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    std::string out;
    out.reserve(last.size());
    for (std::size_t i = 0; i < last.size(); ++i) {
        auto c = static_cast<unsigned char>(last[i]);
        if (c == '"' || c == '*' || c == ':' || c == '<' || c == '>' || c == '?' || c == '|' || c < 0x20 || c == 0x7F) {
            out += '_';
        } else if (c == 0xC2 && i + 1 < last.size() && static_cast<unsigned char>(last[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(last[i + 1]) <= 0x9F) {
            out += '_';  // C1 control character U+0080..U+009F
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

Result<EntryHeader> read_entry_header(const ZipArchive& za, std::uint64_t index) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.raw(), index, ZIP_FL_ENC_RAW, &st) != 0)
        return err("读取压缩包条目失败: " + zip_err_text(za.raw()));
    EntryHeader h;
    h.raw_name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
    // A name behind a UTF-16 byte-order mark holds zero bytes, which the library
    // hands out as spaces (or cuts the name at): take the stored bytes instead.
    if (h.raw_name.starts_with("\xFF\xFE") || h.raw_name.starts_with("\xFE\xFF")) {
        std::string full = za.full_raw_name(index);
        bool same = full.size() >= h.raw_name.size();
        for (std::size_t i = 0; same && i < h.raw_name.size(); ++i)
            same = full[i] == h.raw_name[i] || (full[i] == '\0' && h.raw_name[i] == ' ');
        if (same) h.raw_name = std::move(full);
    }
    h.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    h.comp_size = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    h.comp_method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : 0;
    h.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    h.is_dir = !h.raw_name.empty() && (h.raw_name.back() == '/' || h.raw_name.back() == '\\');
    // The archive's UTF-8 flag: a strict read leaves a flagged name as stored and
    // converts an unflagged one from CP437, so equal non-ASCII texts mean the flag.
    bool non_ascii = false;
    for (unsigned char c : h.raw_name) non_ascii |= c >= 0x80;
    char32_t max_cp = 0;
    const char* strict = non_ascii ? zip_get_name(za.raw(), index, ZIP_FL_ENC_STRICT) : nullptr;
    if (strict && h.raw_name == strict && utf8_scan(h.raw_name, max_cp)) h.name = h.raw_name;
    else h.name = decode_entry_name(h.raw_name);
    if (!h.name.empty() && (h.name.back() == '/' || h.name.back() == '\\')) h.is_dir = true;
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(za.raw(), index, 0, &opsys, &attr) == 0 && opsys == ZIP_OPSYS_UNIX) {
        const unsigned type = (attr >> 16) & 0170000u;
        if (type == 0120000u) h.is_link = true;
        else if (type == 0040000u) h.is_dir = true;
        else if (type != 0 && type != 0100000u) h.is_special = true;
    }
    return h;
}

std::string_view not_a_file_note(const EntryHeader& h) {
    if (h.is_link) return kNoteLink;
    if (h.is_special) return kNoteSpecial;
    return {};
}

std::string entry_note(const EntryHeader& h, std::string_view safe_name) {
    if (auto n = not_a_file_note(h); !n.empty()) return std::string(n);
    if (h.encrypted) return kNoteEncrypted;
    if (h.comp_method != ZIP_CM_STORE && h.comp_method != ZIP_CM_DEFLATE) return kNoteMethod;
    std::string ext = util::lower_ascii(util::extension_of(safe_name));
    if (ext != "pdf" && ext != "ofd" && ext != "doc" && ext != "docx") return kNoteNotTender;
    if (h.size > kMaxEntryBytes) return kNoteTooLarge;
    return {};
}

Result<std::vector<ZipEntryInfo>> list_zip_entries(const fs::path& archive) {
    VORLA_TRY(ZipArchive za, open_zip(archive));
    std::vector<ZipEntryInfo> out;
    std::uint64_t n = za.entry_count();
    for (std::uint64_t i = 0; i < n; ++i) {
        VORLA_TRY(EntryHeader h, read_entry_header(za, i));
        if (h.is_dir) continue;
        std::string name = h.name;
        for (auto& c : name)
            if (c == '\\') c = '/';
        bool macosx = false;
        for (std::size_t pos = 0;;) {
            auto next = name.find('/', pos);
            std::string_view seg = std::string_view(name).substr(pos, next == std::string::npos ? std::string::npos : next - pos);
            if (seg == "__MACOSX") { macosx = true; break; }
            if (next == std::string::npos) break;
            pos = next + 1;
        }
        if (macosx) continue;
        std::string safe = safe_entry_file_name(name);
        if (safe.empty() || safe[0] == '.') continue;
        ZipEntryInfo e;
        e.index = i;
        e.note = entry_note(h, safe);
        e.name = std::move(safe);
        e.size = h.size;
        e.supported = e.note.empty();
        out.push_back(std::move(e));
    }
    return out;
}

Result<std::vector<fs::path>> extract_zip_entries(const fs::path& archive, const std::vector<std::uint64_t>& indices,
                                                  const fs::path& staging) {
    VORLA_TRY(auto listed, list_zip_entries(archive));
    VORLA_TRY(ZipArchive za, open_zip(archive));
    std::vector<fs::path> paths;
    std::uint64_t total = 0;
    std::vector<char> buf(64 * 1024);
    for (std::uint64_t index : indices) {
        const ZipEntryInfo* rec = nullptr;
        for (const auto& e : listed)
            if (e.index == index && e.note.empty()) { rec = &e; break; }
        if (!rec) return err("压缩包第 " + std::to_string(index) + " 项不能导入");
        const std::string& name = rec->name;
        VORLA_TRY(EntryHeader h, read_entry_header(za, index));
        fs::path dir = staging / std::to_string(index);
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return err("创建解压目录失败: " + ec.message());
        ZipFile zf(zip_fopen_index(za.raw(), index, 0));
        if (!zf.get()) return err("解压 " + name + " 失败: " + zip_err_text(za.raw()));
        fs::path target = dir / name;
        std::FILE* out = std::fopen(target.c_str(), "wb");
        if (!out) return err("写入 " + name + " 失败: " + std::strerror(errno));
        std::uint64_t written = 0;
        Status st;
        // Limits are enforced while streaming, so a lying header cannot make us
        // write much more than a cap before we stop.
        for (;;) {
            std::uint64_t want = std::min<std::uint64_t>(buf.size(), kMaxEntryBytes + 1 - written);
            if (want == 0) break;
            zip_int64_t r = zip_fread(zf.get(), buf.data(), want);
            if (r < 0) {
                st = err("解压 " + name + " 失败: " + zip_error_strerror(zip_file_get_error(zf.get())));
                break;
            }
            if (r == 0) break;
            if (std::fwrite(buf.data(), 1, static_cast<std::size_t>(r), out) != static_cast<std::size_t>(r)) {
                st = err("解压 " + name + " 失败: " + std::strerror(errno));
                break;
            }
            written += static_cast<std::uint64_t>(r);
            if (written > kMaxEntryBytes) break;
            if (total + written > kMaxImportBytes) break;
            if (auto ratio = limits::check_entry_ratio(name, written, h.comp_size); !ratio.ok()) {
                st = std::move(ratio);
                break;
            }
        }
        if (std::fclose(out) != 0 && st.ok()) st = err("解压 " + name + " 失败: " + std::strerror(errno));
        if (!st.ok()) return st.take_err();
        if (written > kMaxEntryBytes) return err(name + " 解压后超过单文件上限 300.0 MB");
        total += written;
        if (total > kMaxImportBytes) return err("选中的文件解压后超过总上限 1.0 GB，请分批导入");
        paths.push_back(std::move(target));
    }
    return paths;
}

}  // namespace telka_desktop_lib::store::folderscan
