#include "store/pkg/safepath.hpp"

#include "util/atomic_file.hpp"
#include "util/utf8.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <unicode/uchar.h>

namespace telka_desktop_lib::store::pkg::safepath {

const char* const RESERVED_NAMES[24] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM0", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT0", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

namespace {

constexpr char32_t kBad = 0xFFFFFFFF;

// Malformed input yields kBad (and advances one byte).
char32_t next_cp(std::string_view s, std::size_t& i) { return util::utf8_next_strict(s, i).value_or(kBad); }

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
bool is_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

std::vector<char32_t> decode(std::string_view s, bool& valid) {
    std::vector<char32_t> out;
    valid = true;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = next_cp(s, i);
        if (c == kBad) valid = false;
        out.push_back(c);
    }
    return out;
}

bool ieq_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The stem with trailing white space removed.
std::string_view trim_end_ws(std::string_view s) {
    while (!s.empty()) {
        // find the start of the last character
        std::size_t k = s.size() - 1;
        while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
        std::size_t j = k;
        char32_t c = next_cp(s, j);
        if (c == kBad || !is_space(c)) break;
        s = s.substr(0, k);
    }
    return s;
}

}  // namespace

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();)
        if (next_cp(s, i) == kBad) return false;
    return true;
}

std::size_t utf8_cut(std::string_view s, std::size_t max_bytes) {
    if (s.size() <= max_bytes) return s.size();
    std::size_t n = max_bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

std::string display_name(std::string_view name) {
    std::string out;
    std::size_t count = 0;
    bool more = false;
    for (std::size_t i = 0; i < name.size();) {
        char32_t c = next_cp(name, i);
        if (count == 60) { more = true; break; }
        if (c == kBad || is_control(c)) c = 0xFFFD;
        util::utf8_append(out, c);
        ++count;
    }
    if (more) out += "…";
    return out;
}

std::string name_error(std::string_view name, std::string_view reason) {
    return "包内条目名非法（" + std::string(reason) + "）：" + display_name(name);
}

Result<std::string> check_file_name(std::string_view name) {
    if (name.empty()) return err(name_error(name, "空名"));
    if (name.size() > kMaxNameBytes) return err(name_error(name, "超过 255 字节"));
    bool valid = true;
    auto cps = decode(name, valid);
    for (char32_t c : cps)
        if (c != kBad && is_control(c)) return err(name_error(name, "含控制字符"));
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return err(name_error(name, "含路径分隔符"));
    if (name.find(':') != std::string_view::npos) return err(name_error(name, "含盘符或数据流分隔符 ':'"));
    if (name.find_first_not_of('.') == std::string_view::npos) return err(name_error(name, "纯点名"));
    if (name.back() == '.' || name.back() == ' ') return err(name_error(name, "以点或空格结尾"));
    bool all_space = true;
    for (char32_t c : cps)
        if (c == kBad || !is_space(c)) { all_space = false; break; }
    if (all_space) return err(name_error(name, "全为空白"));
    std::string_view stem = name.substr(0, std::min(name.find('.'), name.size()));
    stem = trim_end_ws(stem);
    for (const char* r : RESERVED_NAMES)
        if (ieq_ascii(stem, r)) return err(name_error(name, "Windows 保留设备名"));
    // Final guard: exactly one ordinary component, and text that is valid UTF-8.
    fs::path p{std::string(name)};
    auto it = p.begin();
    bool one = it != p.end() && std::next(it) == p.end() && it->string() == name && *it != "." && *it != "..";
    if (!one || !valid) return err(name_error(name, "不是单一普通路径段"));
    return std::string(name);
}

Result<std::string> unique_name(std::string_view name, const std::set<std::string>& used) {
    VORLA_TRY(std::string checked, check_file_name(name));
    if (!used.count(checked)) return checked;
    std::string stem = checked, ext;
    auto dot = checked.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        stem = checked.substr(0, dot);
        ext = checked.substr(dot);
    }
    for (int n = 2; n <= 999; ++n) {
        std::string suffix = " (" + std::to_string(n) + ")";
        std::size_t extra = suffix.size() + ext.size();
        std::size_t room = extra > kMaxNameBytes ? 0 : kMaxNameBytes - extra;
        std::string cand = stem.substr(0, utf8_cut(stem, room)) + suffix + ext;
        if (!check_file_name(cand).ok()) continue;
        if (!used.count(cand)) return cand;
    }
    return err("同名附件过多（" + checked + "），无法生成不冲突的文件名");
}

Result<fs::path> safe_join(const fs::path& base, std::string_view name) {
    VORLA_CHECK(check_file_name(name));
    std::error_code ec;
    fs::path cbase = fs::canonical(base, ec);
    if (ec) return err("数据目录不可用: " + ec.message());
    fs::path target = cbase / std::string(name);
    fs::path parent = target.parent_path();
    if (parent.empty()) return err("目标路径没有父目录，拒绝写入");
    fs::path cparent = fs::canonical(parent, ec);
    if (ec) return err("目标父目录不可用: " + ec.message());
    auto bi = cbase.begin(), pi = cparent.begin();
    for (; bi != cbase.end(); ++bi, ++pi) {
        if (pi == cparent.end() || *pi != *bi)
            return err("条目「" + display_name(target.filename().string()) + "」的落点逃逸出数据目录，已拒绝写入");
    }
    if (target.filename().empty()) return err("目标路径缺少文件名，拒绝写入");
    return target;
}

Status write_new_file(const fs::path& target, std::string_view bytes) {
    std::string shown = display_name(target.filename().string());
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return err("附件「" + shown + "」的落点已存在且是链接，拒绝写入以免穿透到数据目录之外");
        if (!S_ISREG(st.st_mode)) return err("附件「" + shown + "」的落点已存在且不是普通文件，拒绝写入");
    }
    // A new file renamed into place: an existing file (or a hard link planted
    // under its name) is replaced, never written through.
    auto f = util::AtomicFile::create(target);
    if (!f.ok()) return err("创建附件失败: " + f.error());
    if (auto w = f->write(bytes); !w.ok()) return err("写附件失败: " + w.error());
    if (auto c = f->commit(); !c.ok()) return err("写附件失败: " + c.error());
    return {};
}

}  // namespace telka_desktop_lib::store::pkg::safepath
