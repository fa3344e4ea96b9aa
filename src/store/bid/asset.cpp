#include "store/bid/asset.hpp"

#include <chrono>
#include <mutex>
#include <unordered_set>

#include <spdlog/spdlog.h>

#include "json/json_write.hpp"
#include "store/bid/image.hpp"
#include "store/pkg/sha256.hpp"
#include "util/base64.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::asset {

VORLA_JSON_DEFINE_WRITE(PickedImage, "PickedImage", json::req("assetRef", &PickedImage::asset_ref),
                        json::req("hash", &PickedImage::hash), json::req("mime", &PickedImage::mime),
                        json::req("width", &PickedImage::width), json::req("height", &PickedImage::height),
                        json::req("bytes", &PickedImage::bytes))
VORLA_JSON_DEFINE_WRITE(AssetStats, "AssetStats", json::req("total", &AssetStats::total),
                        json::req("totalBytes", &AssetStats::total_bytes), json::req("orphan", &AssetStats::orphan),
                        json::req("orphanBytes", &AssetStats::orphan_bytes),
                        json::req("inlineDocs", &AssetStats::inline_docs))
VORLA_JSON_DEFINE_WRITE(AssetSweepResult, "AssetSweepResult", json::req("removed", &AssetSweepResult::removed),
                        json::req("freedBytes", &AssetSweepResult::freed_bytes))

namespace {

constexpr std::string_view kAssetPrefix = "asset:";
constexpr std::string_view kDataImage = "data:image/";

// Hashes `put` answered in this run: the clean-up never deletes them, since
// the editor may hold a reference to them in a body not saved yet.
struct PutLog {
    std::mutex mu;
    std::unordered_set<std::string> hashes;
};
PutLog& put_log() {
    static PutLog log;
    return log;
}
void remember_put(const std::string& h) {
    auto& l = put_log();
    std::lock_guard lk(l.mu);
    l.hashes.insert(h);
}

bool is_html_space(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\f' || ch == '\r'; }

// Runs `fn(text)` over the first column of every row of `sql`, one row at a time.
template <class Fn>
Status each_text_row(Conn& c, const char* sql, Fn&& fn) {
    VORLA_TRY(auto st, c.prepare(sql));
    while (true) {
        VORLA_TRY(bool row, st.step());
        if (!row) return {};
        VORLA_TRY(std::string t, st.text(0));
        fn(t);
    }
}

}  // namespace

bool put_this_run(std::string_view hash) {
    auto& l = put_log();
    std::lock_guard lk(l.mu);
    return l.hashes.count(std::string(hash)) > 0;
}

bool is_valid_hash(std::string_view h) {
    if (h.size() != 64) return false;
    for (char ch : h)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
    return true;
}

std::vector<std::pair<std::size_t, std::size_t>> img_src_spans(std::string_view s) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    const size_t n = s.size();
    size_t i = 0;
    while (i + 4 <= n) {
        if (s.compare(i, 3, "src") != 0) {
            ++i;
            continue;
        }
        if (i > 0) {
            char b = s[i - 1];
            if (!(is_html_space(b) || b == '<')) {
                ++i;
                continue;
            }
        }
        size_t j = i + 3;
        while (j < n && is_html_space(s[j])) ++j;
        if (j >= n || s[j] != '=') {
            ++i;
            continue;
        }
        ++j;
        while (j < n && is_html_space(s[j])) ++j;
        if (j >= n || (s[j] != '"' && s[j] != '\'')) {
            ++i;
            continue;
        }
        char q = s[j];
        size_t start = j + 1;
        size_t end = s.find(q, start);
        if (end == std::string_view::npos) break;
        out.emplace_back(start, end);
        i = end + 1;
    }
    return out;
}

std::set<std::string> hashes_in_html(std::string_view html) {
    std::set<std::string> out;
    if (html.find(kAssetPrefix) == std::string_view::npos) return out;
    for (auto [b, e] : img_src_spans(html)) {
        auto v = html.substr(b, e - b);
        if (v.substr(0, kAssetPrefix.size()) != kAssetPrefix) continue;
        auto h = v.substr(kAssetPrefix.size());
        if (is_valid_hash(h)) out.emplace(h);
    }
    return out;
}

std::optional<std::string> clean_mime(std::string_view mime) {
    std::string m = util::lower_ascii(mime);
    constexpr std::string_view kImage = "image/";
    if (m.substr(0, kImage.size()) != kImage) return std::nullopt;
    size_t rest = m.size() - kImage.size();
    if (rest < 1 || rest > 40) return std::nullopt;
    for (size_t i = kImage.size(); i < m.size(); ++i) {
        char ch = m[i];
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '.' || ch == '+' || ch == '-';
        if (!ok) return std::nullopt;
    }
    return m;
}

std::optional<std::string> sniff_mime(std::string_view b) {
    auto starts = [&](std::string_view p) { return b.substr(0, p.size()) == p; };
    if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
    if (starts("\xFF\xD8\xFF")) return "image/jpeg";
    if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
    if (starts("BM")) return "image/bmp";
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return "image/tiff";
    if (b.size() >= 12 && starts("RIFF") && b.substr(8, 4) == "WEBP") return "image/webp";
    return std::nullopt;
}

Result<std::string> put(Conn& c, std::string_view bytes, std::string_view mime) {
    std::string hash = pkg::sha256_hex(bytes);
    auto exists = [&]() -> Result<bool> {
        VORLA_TRY(auto st, c.prepare("SELECT 1 FROM bid_asset WHERE hash=?"));
        st.bind(1, hash);
        return st.step();
    };
    auto e = exists();
    if (!e) return err("查资产失败: " + e.error());
    if (!*e) {
        auto size = word::probe_size(bytes).value_or(word::ImageSize{});
        auto ins = [&]() -> Status {
            VORLA_TRY(auto st, c.prepare("INSERT OR IGNORE INTO bid_asset (hash,mime,bytes,width,height,byte_len,"
                                         "created_at) VALUES (?,?,?,?,?,?,?)"));
            st.bind(1, hash).bind(2, mime).bind_blob(3, bytes.data(), bytes.size());
            st.bind(4, static_cast<int64_t>(size.width)).bind(5, static_cast<int64_t>(size.height));
            st.bind(6, static_cast<int64_t>(bytes.size())).bind(7, util::now_rfc3339());
            return st.run();
        };
        if (auto s = ins(); !s) return err("写入资产失败: " + s.error());
    }
    remember_put(hash);
    return hash;
}

Result<std::optional<std::pair<std::string, std::string>>> get(Conn& c, std::string_view hash) {
    using Out = std::optional<std::pair<std::string, std::string>>;
    if (!is_valid_hash(hash)) return Out{};
    auto run = [&]() -> Result<Out> {
        VORLA_TRY(auto st, c.prepare("SELECT mime, bytes FROM bid_asset WHERE hash=?"));
        st.bind(1, hash);
        VORLA_TRY(bool row, st.step());
        if (!row) return Out{};
        VORLA_TRY(std::string mime, st.text(0));
        VORLA_TRY(auto blob, st.blob(1));
        return Out(std::make_pair(std::move(mime), std::string(blob.begin(), blob.end())));
    };
    auto r = run();
    if (!r) return err("读取资产失败: " + r.error());
    return r;
}

Result<std::vector<AssetMeta>> meta(Conn& c, const std::set<std::string>& hashes) {
    auto run = [&]() -> Result<std::vector<AssetMeta>> {
        std::vector<AssetMeta> out;
        VORLA_TRY(auto st,
                  c.prepare("SELECT hash,mime,width,height,byte_len,created_at FROM bid_asset WHERE hash=?"));
        for (const auto& h : hashes) {
            st.reset();
            st.bind(1, h);
            VORLA_TRY(bool row, st.step());
            if (!row) continue;
            AssetMeta m;
            VORLA_TRY(m.hash, st.text(0));
            VORLA_TRY(m.mime, st.text(1));
            VORLA_TRY(m.width, st.i64(2));
            VORLA_TRY(m.height, st.i64(3));
            VORLA_TRY(m.byte_len, st.i64(4));
            VORLA_TRY(m.created_at, st.text(5));
            out.push_back(std::move(m));
        }
        return out;
    };
    auto r = run();
    if (!r) return err("读取资产元信息失败: " + r.error());
    return r;
}

Result<std::string> externalize_html(Conn& c, std::string_view html) {
    if (html.find(kDataImage) == std::string_view::npos) return std::string(html);
    std::string out;
    out.reserve(html.size());
    size_t copied = 0;
    for (auto [b, e] : img_src_spans(html)) {
        auto v = html.substr(b, e - b);
        if (v.size() < kDataImage.size() || v.substr(0, kDataImage.size()) != kDataImage) continue;
        size_t comma = v.find(',');
        if (comma == std::string_view::npos) continue;
        auto header = v.substr(5, comma - 5);
        auto header_end = header;
        while (!header_end.empty() && util::is_white_space(static_cast<unsigned char>(header_end.back())))
            header_end.remove_suffix(1);
        constexpr std::string_view kB64 = "base64";
        if (header_end.size() < kB64.size() || header_end.substr(header_end.size() - kB64.size()) != kB64) continue;
        auto mime_raw = util::trim_ws(header.substr(0, header.find(';')));
        auto bytes = util::base64_decode_html_spaced(v.substr(comma + 1));
        if (!bytes) continue;
        // The stored type is one the data URI names cleanly, else the one the
        // bytes show; with neither the image stays inline.
        auto mime = clean_mime(mime_raw);
        if (!mime) mime = sniff_mime(*bytes);
        if (!mime) continue;
        VORLA_TRY(std::string hash, put(c, *bytes, *mime));
        out.append(html.substr(copied, b - copied));
        out.append(kAssetPrefix);
        out.append(hash);
        copied = e;
    }
    out.append(html.substr(copied));
    return out;
}

Result<bool> externalize_doc(Conn& c, std::int64_t doc_id) {
    auto read = [&]() -> Result<std::string> {
        VORLA_TRY(auto st, c.prepare("SELECT content FROM bid_document WHERE id=?"));
        st.bind(1, doc_id);
        VORLA_TRY(bool row, st.step());
        if (!row) return err("Query returned no rows");
        return st.text(0);
    };
    auto content = read();
    if (!content) return err("读正文失败: " + content.error());
    if (content->find(kDataImage) == std::string::npos) return false;
    VORLA_TRY(std::string out, externalize_html(c, *content));
    if (out == *content) return false;
    auto write = [&]() -> Status {
        VORLA_TRY(auto st, c.prepare("UPDATE bid_document SET content=? WHERE id=?"));
        st.bind_all(out, doc_id);
        return st.run();
    };
    if (auto s = write(); !s) return err("写回正文失败: " + s.error());
    return true;
}

Result<std::int64_t> compact_all(Conn& c) {
    std::vector<std::int64_t> ids;
    {
        VORLA_TRY(auto st, c.prepare("SELECT id FROM bid_document WHERE content LIKE '%data:image/%'"));
        while (true) {
            VORLA_TRY(bool row, st.step());
            if (!row) break;
            VORLA_TRY(std::int64_t id, st.i64(0));
            ids.push_back(id);
        }
    }
    std::int64_t changed = 0;
    for (auto id : ids) {
        auto r = externalize_doc(c, id);
        if (!r) {
            spdlog::warn("正文 {} 压缩失败，保持内嵌形态：{}", id, r.error());
            continue;
        }
        if (*r) ++changed;
    }
    return changed;
}

Result<std::string> inline_html(Conn& c, std::string_view html) {
    if (html.find(kAssetPrefix) == std::string_view::npos) return std::string(html);
    std::string out;
    out.reserve(html.size());
    size_t copied = 0;
    for (auto [b, e] : img_src_spans(html)) {
        auto v = html.substr(b, e - b);
        if (v.substr(0, kAssetPrefix.size()) != kAssetPrefix) continue;
        VORLA_TRY(auto found, get(c, v.substr(kAssetPrefix.size())));
        if (!found) continue;
        out.append(html.substr(copied, b - copied));
        out.append("data:").append(found->first).append(";base64,").append(util::base64_encode(found->second));
        copied = e;
    }
    out.append(html.substr(copied));
    return out;
}

Result<std::string> inline_html(Conn& c, std::string&& html) {
    if (html.find(kAssetPrefix) == std::string::npos) return std::move(html);
    return inline_html(c, std::string_view(html));
}

Result<std::set<std::string>> referenced(Conn& c) {
    std::set<std::string> set;
    auto add = [&](const std::string& text) {
        for (auto& h : hashes_in_html(text)) set.insert(h);
    };
    VORLA_CHECK(each_text_row(c, "SELECT content FROM bid_document WHERE content LIKE '%asset:%'", add));
    VORLA_CHECK(each_text_row(c, "SELECT content FROM bid_snapshot WHERE content LIKE '%asset:%'", add));
    return set;
}

Result<std::vector<std::pair<std::string, std::int64_t>>> list_sizes(Conn& c) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    VORLA_TRY(auto st, c.prepare("SELECT hash, byte_len FROM bid_asset"));
    while (true) {
        VORLA_TRY(bool row, st.step());
        if (!row) return out;
        VORLA_TRY(std::string h, st.text(0));
        VORLA_TRY(std::int64_t n, st.i64(1));
        out.emplace_back(std::move(h), n);
    }
}

Result<AssetStats> stats(Conn& c) {
    AssetStats s;
    auto totals = [&]() -> Status {
        VORLA_TRY(auto st, c.prepare("SELECT COUNT(*), COALESCE(SUM(byte_len),0) FROM bid_asset"));
        VORLA_TRY(bool row, st.step());
        if (!row) return {};
        VORLA_TRY(s.total, st.i64(0));
        VORLA_TRY(s.total_bytes, st.i64(1));
        return {};
    };
    if (auto r = totals(); !r) return err("统计资产失败: " + r.error());
    VORLA_TRY(auto refs, referenced(c));
    {
        // Rows are streamed: only the referenced hashes are held in memory.
        VORLA_TRY(auto st, c.prepare("SELECT hash, byte_len FROM bid_asset"));
        while (true) {
            VORLA_TRY(bool row, st.step());
            if (!row) break;
            VORLA_TRY(std::string h, st.text(0));
            VORLA_TRY(std::int64_t n, st.i64(1));
            if (!refs.count(h)) {
                ++s.orphan;
                s.orphan_bytes += n;
            }
        }
    }
    auto inl = [&]() -> Result<std::int64_t> {
        VORLA_TRY(auto st, c.prepare("SELECT COUNT(*) FROM bid_document WHERE content LIKE '%data:image/%'"));
        VORLA_TRY(bool row, st.step());
        if (!row) return std::int64_t{0};
        return st.i64(0);
    };
    auto n = inl();
    if (!n) return err("统计内嵌正文失败: " + n.error());
    s.inline_docs = *n;
    return s;
}

Result<AssetSweepResult> sweep(Conn& c) {
    VORLA_CHECK(compact_all(c));
    VORLA_TRY(auto refs, referenced(c));
    std::string cutoff =
        util::rfc3339_utc(std::chrono::system_clock::now() - std::chrono::seconds(kSweepGraceSeconds));
    struct Victim {
        std::string hash;
        std::int64_t len;
    };
    std::vector<Victim> victims;
    {
        VORLA_TRY(auto st, c.prepare("SELECT hash, byte_len, created_at FROM bid_asset"));
        while (true) {
            VORLA_TRY(bool row, st.step());
            if (!row) break;
            VORLA_TRY(std::string h, st.text(0));
            if (refs.count(h)) continue;
            VORLA_TRY(std::int64_t n, st.i64(1));
            auto created = st.text_opt(2).value_or("");
            // Recent rows and images handed out in this run may sit in a body
            // that is open in the editor and not saved yet.
            if (created >= cutoff || put_this_run(h)) continue;
            victims.push_back({std::move(h), n});
        }
    }
    AssetSweepResult out;
    VORLA_TRY(auto del, c.prepare("DELETE FROM bid_asset WHERE hash=?"));
    for (const auto& v : victims) {
        del.reset();
        del.bind(1, v.hash);
        if (auto s = del.run(); !s) return err("删除资产失败: " + s.error());
        ++out.removed;
        out.freed_bytes += v.len;
    }
    return out;
}

Result<std::optional<std::string>> data_uri(Conn& c, std::string_view hash) {
    VORLA_TRY(auto found, get(c, hash));
    if (!found) return std::optional<std::string>{};
    return std::optional<std::string>("data:" + found->first + ";base64," + util::base64_encode(found->second));
}

Result<std::string> decode_pasted(std::string_view text) {
    if (text.size() > kMaxPastedChars && util::utf8_length(text) > kMaxPastedChars)
        return err("图片超过 16 MB，请先压缩后再粘贴");
    auto t = util::trim_ws(text);
    auto bytes = util::base64_decode(t);
    if (!bytes) return err("剪贴板里的图片数据无法解析");
    return std::move(*bytes);
}

}  // namespace telka_desktop_lib::store::asset
