#include "store/kb/text.hpp"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <fstream>
#include <system_error>

#include "base/app_dir.hpp"
#include "base/causes.hpp"
#include "base/limits.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::kb {

namespace {

constexpr const char* kBadUtf8 = "文本文件声明为 UTF-8 但内容不是合法 UTF-8";
constexpr const char* kBadUtf16 = "文本文件声明为 UTF-16 但内容无法解码";
constexpr const char* kUnknownEncoding =
    "无法识别文本文件的编码（不是 UTF-8 / UTF-16 / GBK），请用记事本另存为 UTF-8 后重试";

std::optional<std::string> decode_utf16(std::string_view b, bool little) {
    if (b.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(b.size() + b.size() / 2);
    auto unit = [&](size_t i) -> char32_t {
        auto lo = static_cast<unsigned char>(b[little ? i : i + 1]);
        auto hi = static_cast<unsigned char>(b[little ? i + 1 : i]);
        return static_cast<char32_t>(hi) << 8 | lo;
    };
    for (size_t i = 0; i < b.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= b.size()) return std::nullopt;
            char32_t v = unit(i + 2);
            if (v < 0xDC00 || v > 0xDFFF) return std::nullopt;
            util::utf8_append(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        } else {
            util::utf8_append(out, u);
        }
    }
    return out;
}

// GBK as browsers decode it (the GB18030 decoder, four-byte sequences included);
// any undecodable sequence fails instead of turning into U+FFFD.
std::optional<std::string> decode_gbk(std::string_view b) {
    UErrorCode st = U_ZERO_ERROR;
    UConverter* cv = ucnv_open("GB18030", &st);
    if (U_FAILURE(st)) return std::nullopt;
    ucnv_setToUCallBack(cv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
    if (U_FAILURE(st)) {
        ucnv_close(cv);
        return std::nullopt;
    }
    std::u16string u(b.size() + 4, u'\0');
    st = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(cv, reinterpret_cast<UChar*>(u.data()), static_cast<int32_t>(u.size()), b.data(),
                              static_cast<int32_t>(b.size()), &st);
    ucnv_close(cv);
    if (U_FAILURE(st) || n < 0) return std::nullopt;
    std::string out;
    out.reserve(static_cast<size_t>(n) * 3);
    for (int32_t i = 0; i < n; ++i) {
        char32_t c = u[static_cast<size_t>(i)];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
            char32_t d = u[static_cast<size_t>(i + 1)];
            if (d >= 0xDC00 && d <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                ++i;
            }
        }
        util::utf8_append(out, c);
    }
    return out;
}


// Code points of a line with their byte offsets (over-long lines only).
std::vector<size_t> char_offsets(std::string_view s) {
    std::vector<size_t> offs;
    size_t i = 0;
    while (i < s.size()) {
        offs.push_back(i);
        util::utf8_next(s, i);
    }
    offs.push_back(s.size());
    return offs;
}

// The last n characters of s.
std::string last_chars(std::string_view s, size_t total_chars, size_t n) {
    if (n == 0) return {};
    if (n >= total_chars) return std::string(s);
    size_t skip = total_chars - n, i = 0;
    for (size_t k = 0; k < skip; ++k) util::utf8_next(s, i);
    return std::string(s.substr(i));
}

char32_t nth_char(std::string_view s, size_t n) {
    size_t i = 0;
    char32_t c = 0;
    for (size_t k = 0; k <= n; ++k) {
        if (i >= s.size()) return 0;
        c = util::utf8_next(s, i);
    }
    return c;
}

std::string heading_title(std::string_view line) {
    size_t k = 0;
    while (k < line.size() && line[k] == '#') ++k;
    return util::trim_ws_copy(line.substr(k));
}

}  // namespace

Result<std::string> copy_into_folder(const fs::path& source, const fs::path& folder) {
    fs::path name = source.filename();
    std::string name_text = name.string();
    if (name.empty() || name_text == "." || name_text == ".." || !util::utf8_valid(name_text))
        return err("无法解析文件名");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return err("创建知识库目录失败: " + ec.message());
    std::string stem = name.stem().string(), ext = name.extension().string();
    for (int n = 1; n <= 10000; ++n) {
        fs::path dest = folder / (n == 1 ? name_text : stem + " (" + std::to_string(n) + ")" + ext);
        ec.clear();
        // Without overwrite options the copy refuses an existing target, so a
        // stored file is never replaced, even by a concurrent ingest.
        fs::copy_file(source, dest, fs::copy_options::none, ec);
        if (!ec) {
            // The copy would carry the source's rights (readable by others, say):
            // a stored document is the user's alone.
            fs::permissions(dest, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
            return dest.string();
        }
        if (ec != std::errc::file_exists) {
            std::error_code size_ec;
            const auto need = fs::file_size(source, size_ec);
            fs::remove(dest, size_ec);  // what the full disk let through
            const std::string full = lib::disk_full_cause(folder, size_ec ? 0 : need, ec);
            return err("拷贝知识库文件失败: " + (full.empty() ? ec.message() : full));
        }
    }
    return err("拷贝知识库文件失败: 同名文件过多");
}

Result<std::string> copy_into_knowledge(const fs::path& source) {
    VORLA_CHECK(limits::check_file_size(source, "知识库文档"));
    if (source.filename().empty() || !util::utf8_valid(source.filename().string())) return err("无法解析文件名");
    VORLA_TRY(fs::path dir, app_data_dir());
    return copy_into_folder(source, dir / "knowledge");
}

bool is_text_file(const fs::path& path) {
    std::string name = path.filename().string();
    if (name == "..") return false;
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = util::lower_ascii(name.substr(dot + 1));
    return ext == "md" || ext == "txt";
}

Result<std::string> decode_text_bytes(std::string_view b) {
    if (b.size() >= 3 && std::string_view(b).starts_with("\xEF\xBB\xBF")) {
        auto rest = b.substr(3);
        if (!util::utf8_valid(rest)) return err(kBadUtf8);
        return std::string(rest);
    }
    if (b.size() >= 2 && std::string_view(b).starts_with("\xFF\xFE")) {
        auto r = decode_utf16(b.substr(2), true);
        if (!r) return err(kBadUtf16);
        return std::move(*r);
    }
    if (b.size() >= 2 && std::string_view(b).starts_with("\xFE\xFF")) {
        auto r = decode_utf16(b.substr(2), false);
        if (!r) return err(kBadUtf16);
        return std::move(*r);
    }
    if (util::utf8_valid(b)) return std::string(b);
    auto r = decode_gbk(b);
    if (!r) return err(kUnknownEncoding);
    return std::move(*r);
}

Result<std::string> read_text_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return err("读取文本文件失败: " + std::error_code(errno, std::generic_category()).message());
    // The copy was size-checked on its way in; the cap keeps a swapped file bounded too.
    auto bytes = limits::read_capped(in, limits::kMaxFileBytes, "知识库文档");
    if (!bytes.ok()) return err("读取文本文件失败: " + bytes.error());
    std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return decode_text_bytes(view);
}

std::string section_path(const HeadingStack& stack) {
    std::string out;
    for (size_t i = 0; i < stack.size(); ++i) {
        if (i) out += " > ";
        out += stack[i].second;
    }
    return out;
}

std::optional<int> heading_level(std::string_view line) {
    size_t n = util::utf8_length(line);
    if (n == 0 || n > 40) return std::nullopt;
    // 1: Markdown heading.
    size_t hashes = 0;
    while (hashes < line.size() && line[hashes] == '#') ++hashes;
    if (hashes >= 1 && hashes <= 6 && hashes < line.size() && line[hashes] == ' ') return static_cast<int>(hashes);
    // 2: a sentence end is never a heading.
    for (std::string_view end : {"。", "；", "，", ".", ","})
        if (line.size() >= end.size() && line.substr(line.size() - end.size()) == end) return std::nullopt;
    std::vector<char32_t> head;
    for (size_t i = 0; i < line.size() && head.size() < 6;) head.push_back(util::utf8_next(line, i));
    char32_t first = head[0];
    // 3: 第…章 / 第…部 / 第…节.
    if (first == U'第') {
        for (char32_t c : head) {
            if (c == U'章' || c == U'部') return 1;
            if (c == U'节') return 2;
        }
    }
    // 4: 一、 … 十．
    static const std::u32string kNumerals = U"一二三四五六七八九十";
    if (kNumerals.find(first) != std::u32string::npos && head.size() >= 2 && (head[1] == U'、' || head[1] == U'．'))
        return 2;
    // 5: （一） / (12).
    if (first == U'（' || first == U'(') {
        for (size_t i = 0; i < head.size() && i < 4; ++i)
            if (head[i] == U')' || head[i] == U'）') return 3;
    }
    // 6: Arabic numbering followed by a word.
    if (first >= U'0' && first <= U'9') {
        size_t p = 0;
        while (p < line.size() && ((line[p] >= '0' && line[p] <= '9') || line[p] == '.')) ++p;
        std::string_view prefix = line.substr(0, p);
        std::string_view rest = util::trim_ws(line.substr(p));
        // trim_ws also trims the end; only the start matters and the line is trimmed already.
        if (rest.empty()) return std::nullopt;
        size_t i = 0;
        char32_t c = util::utf8_next(rest, i);
        if (!(u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) || c == U'、' || c > 0x2E80))
            return std::nullopt;
        long parts = 1;
        for (char ch : prefix)
            if (ch == '.') ++parts;
        if (!prefix.empty() && prefix.back() == '.') --parts;
        if (parts < 0) parts = 0;
        return static_cast<int>(std::min<long>(parts + 2, 6));
    }
    return std::nullopt;
}

std::vector<ChunkDraft> chunk_text(std::string_view text, size_t chunk_size, size_t overlap) {
    if (chunk_size == 0) chunk_size = 1;
    const size_t step = overlap < chunk_size ? chunk_size - overlap : 1;
    const size_t long_line = chunk_size * 2;

    std::vector<ChunkDraft> out;
    HeadingStack stack;
    std::string path, buffer;
    size_t buffer_chars = 0;
    bool body = false;

    auto emit_buffer = [&] {
        std::string_view t = util::trim_ws(buffer);
        if (!t.empty()) out.push_back({std::string(t), path});
    };

    auto handle = [&](std::string_view line) {
        auto level = heading_level(line);
        if (level) {
            int l = *level;
            while (!stack.empty() && stack.back().first >= l) stack.pop_back();
            stack.emplace_back(l, heading_title(line));
            if (body && l <= 2) {
                emit_buffer();
                buffer.clear();
                buffer_chars = 0;
                path = section_path(stack);
                body = false;
            } else if (!body) {
                path = section_path(stack);
            }
        }
        size_t n = util::utf8_length(line);
        if (n > long_line) {
            emit_buffer();
            buffer.clear();
            buffer_chars = 0;
            path = section_path(stack);
            auto offs = char_offsets(line);
            for (size_t s = 0;; s += step) {
                size_t e = std::min(s + chunk_size, n);
                out.push_back({std::string(line.substr(offs[s], offs[e] - offs[s])), path});
                if (e >= n) break;
            }
            body = false;
            return;
        }
        if (!buffer.empty() && buffer_chars + n + 1 > chunk_size) {
            emit_buffer();
            buffer = last_chars(buffer, buffer_chars, overlap);
            buffer_chars = std::min(buffer_chars, overlap);
            path = section_path(stack);
            body = false;
        }
        if (!buffer.empty()) {
            buffer += '\n';
            ++buffer_chars;
        } else {
            path = section_path(stack);
        }
        buffer += line;
        buffer_chars += n;
        if (!level) body = true;
    };

    // "\r\n" and a lone "\r" end lines like "\n".
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        bool end = i == text.size();
        if (!end && text[i] != '\n' && text[i] != '\r') continue;
        std::string_view line = util::trim_ws(text.substr(start, i - start));
        if (!line.empty()) handle(line);
        if (!end && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    emit_buffer();
    return out;
}

EmbedEstimate embed_estimate(const std::vector<ChunkDraft>& chunks, size_t batch) {
    EmbedEstimate e;
    e.chunks = chunks.size();
    for (const auto& c : chunks) e.chars += util::utf8_length(c.content);
    const uint64_t b = batch == 0 ? 1 : batch;
    e.calls = (e.chunks + b - 1) / b;
    e.needs_confirm = e.calls > kEmbedConfirmCalls;
    return e;
}

std::string embed_confirm_text(const EmbedEstimate& e, std::string_view doc_name, std::string_view model) {
    return "「" + std::string(doc_name) + "」切成 " + std::to_string(e.chunks) + " 段、共约 " + std::to_string(e.chars) +
           " 字，向量化要调用嵌入服务 " + std::to_string(e.calls) + " 次（模型 " + std::string(model) +
           "），按服务商的计价收费。确认后再入库；不确认，这份文档不入库。";
}

}  // namespace telka_desktop_lib::store::kb
