/*
 * Searches the knowledge base for several points at once and extracts short search terms from
 * heading-like text. Query vectors are grouped by length and scored against an in-memory matrix,
 * the chunks they name are read together, and each point's vector list is then fused with its
 * keyword list. Results stay aligned by index with the input vectors, and each carries its own
 * success or error, so one point can fail while others succeed. The term extraction is separate:
 * it splits on whitespace, strips list numbering and keeps phrases of a suitable length.
 */
#include "store/kb/points.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "store/kb/search.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::kb {

namespace {

// Accepts ASCII digits and 一 to 十 only; 零, 百 and full-width digits are not numerals here.
bool is_cn_numeral(char32_t c) {
    static const std::u32string kDigits = U"一二三四五六七八九十";
    return (c >= U'0' && c <= U'9') || kDigits.find(c) != std::u32string::npos;
}

// Works in code points so that positions and length limits count characters, not UTF-8 bytes.
// utf8_next moves `i` forward.
std::u32string decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) out.push_back(util::utf8_next(s, i));
    return out;
}

std::string encode(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) util::utf8_append(out, c);
    return out;
}

bool all_numerals(std::u32string_view s) {
    // An empty range is rejected, so "()" is not taken for a list number.
    return !s.empty() && std::all_of(s.begin(), s.end(), is_cn_numeral);
}

// "一、…": up to three numerals before the first "、".
std::optional<std::u32string> strip_enumeration_comma(const std::u32string& p) {
    size_t at = p.find(U'、');
    if (at == std::u32string::npos || at < 1 || at > 3) return std::nullopt;
    // "十二、项目概况" has the comma at 2 and becomes "项目概况"; "方案、报价" is left alone because 方案 is not a
    // number.
    if (!all_numerals(std::u32string_view(p).substr(0, at))) return std::nullopt;
    return p.substr(at + 1);
}

// Tries the numbering styles in turn and strips one at most. A leading digit settles the matter at
// once; the bracket and 第 forms fall through to the later tests when they do not fit.
std::u32string strip_list_number(const std::u32string& p) {
    if (p.empty()) return p;
    if (p[0] >= U'0' && p[0] <= U'9') {
        size_t i = 0;
        while (i < p.size() && ((p[i] >= U'0' && p[i] <= U'9') || p[i] == U'.' || p[i] == U'．')) ++i;
        while (i < p.size() && p[i] == U'、') ++i;
        // "3.2、技术方案" becomes "技术方案". Digits go even without a separator, so "2024年度计划" becomes
        // "年度计划".
        return p.substr(i);
    }
    if (p[0] == U'(' || p[0] == U'（') {
        // The closing bracket must be of the same width as the opening one: "（三）服务承诺" becomes
        // "服务承诺", while "（三)服务承诺" is unchanged.
        char32_t close = p[0] == U'(' ? U')' : U'）';
        size_t at = p.find(close, 1);
        if (at != std::u32string::npos && all_numerals(std::u32string_view(p).substr(1, at - 1)))
            return p.substr(at + 1);
    }
    if (p[0] == U'第') {
        size_t at = p.find_first_of(U"章节", 1);
        if (at != std::u32string::npos && at - 1 >= 1 && at - 1 <= 3 &&
            all_numerals(std::u32string_view(p).substr(1, at - 1))) {
            std::u32string rest = p.substr(at + 1);
            // "第三章技术方案" gives "技术方案". A bare "第三章" has nothing after it, so it is kept whole and
            // left for acceptable() to reject.
            if (!rest.empty()) return rest;
        }
    }
    if (auto r = strip_enumeration_comma(p)) return *r;
    return p;
}

bool ends_with(std::u32string_view s, std::u32string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool acceptable(std::u32string_view t) {
    if (t.size() < 4 || t.size() > 16) return false;
    // Drops bare headings long enough to pass the length test, such as "第十二章" with its four
    // characters.
    if (t[0] == U'第' && (ends_with(t, U"章") || ends_with(t, U"节") || ends_with(t, U"部分"))) return false;
    static const std::u32string kStops = U"，。；：！？,;:!?、";
    return t.find_first_of(kStops) == std::u32string::npos;
}

}  // namespace

// Terms come out in the order first seen, without duplicates, and kMaxQueryTerms caps the total
// over all texts, so earlier texts take precedence.
std::vector<std::string> query_terms(const std::vector<std::string>& texts) {
    std::vector<std::string> terms;
    for (const auto& text : texts) {
        std::u32string all = decode(text);
        size_t i = 0;
        while (i < all.size()) {
            while (i < all.size() && util::is_white_space(all[i])) ++i;
            size_t b = i;
            while (i < all.size() && !util::is_white_space(all[i])) ++i;
            // Happens only when trailing whitespace has used up the text; the outer loop then
            // ends.
            if (b == i) continue;
            std::u32string cand = strip_list_number(all.substr(b, i - b));
            std::string term = util::trim_ws_copy(encode(cand));
            if (!acceptable(decode(term))) continue;
            if (std::find(terms.begin(), terms.end(), term) != terms.end()) continue;
            terms.push_back(std::move(term));
            if (terms.size() >= kMaxQueryTerms) return terms;
        }
    }
    return terms;
}

KeywordLists point_keyword_lists(Conn& c, const std::vector<std::string>& texts, std::size_t top_k,
                                 std::optional<int64_t> company) {
    // Uses the same rule as hybrid_search_points, with 0 treated as 1, so lists prepared here are
    // as long as the ones it would fetch itself.
    const size_t cand = candidate_count(top_k == 0 ? 1 : top_k);
    KeywordLists out;
    out.reserve(texts.size());
    for (const auto& text : texts) out.push_back(keyword_search(c, text, cand, company));
    return out;
}

KeywordLists hybrid_search_points(Conn& c, const std::vector<std::vector<float>>& vecs,
                                  const std::vector<std::string>& texts, std::size_t top_k, std::string_view model,
                                  std::optional<int64_t> company, const VectorMatrix* matrix,
                                  const std::function<KeywordLists()>& keyword) {
    if (top_k == 0) top_k = 1;
    const size_t cand = candidate_count(top_k);
    const std::string name = util::trim_ws_copy(model);
    const size_t n = vecs.size();
    std::vector<std::optional<std::string>> failed(n);
    std::vector<std::vector<ScoredRow>> scored(n);
    // These three vectors are indexed by point. A null matrix means the point has no query vector
    // or its matrix failed to load.
    std::vector<const VectorMatrix*> matrix_of(n, nullptr);

    // Points grouped by vector length: one scan of the matrix per group
    // (in practice one group: every query comes from the same model).
    std::map<size_t, std::vector<size_t>> by_dim;
    for (size_t i = 0; i < n; ++i)
        if (!vecs[i].empty()) by_dim[vecs[i].size()].push_back(i);
    std::vector<VectorMatrix> own;
    // Needed for correctness: matrix_of keeps pointers into `own`, and a reallocation would leave
    // them dangling. Each group adds at most one matrix, so this capacity is enough.
    own.reserve(by_dim.size());
    for (const auto& [dim, idx] : by_dim) {
        const VectorMatrix* m = matrix;
        // The caller's matrix serves only a group with the same model and length. Given a
        // 1024-wide matrix, a group of 768-long queries loads its own.
        if (!m || m->model != name || m->dim != dim) {
            auto loaded = load_vector_matrix(c, name, static_cast<uint32_t>(dim));
            if (!loaded.ok()) {
                // Only the points of this group fail; the other groups are still scored.
                for (size_t i : idx) failed[i] = loaded.error();
                continue;
            }
            own.push_back(std::move(*loaded));
            m = &own.back();
        }
        std::vector<std::vector<float>> qs;
        qs.reserve(idx.size());
        for (size_t i : idx) qs.push_back(vecs[i]);
        auto rows = score_queries(*m, qs, cand, company);
        for (size_t k = 0; k < idx.size(); ++k) {
            scored[idx[k]] = std::move(rows[k]);
            matrix_of[idx[k]] = m;
        }
    }

    // The chunks every point's vector list names, read once; the points often
    // share chunks. Each list keeps its own score order.
    std::vector<int64_t> wanted;
    for (size_t i = 0; i < n; ++i)
        if (matrix_of[i])
            for (const auto& s : scored[i]) wanted.push_back(matrix_of[i]->rows[s.row].chunk_id);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::unordered_map<int64_t, KbHit> by_id;
    std::optional<std::string> read_failed;
    // Keeps each read bounded: 1200 distinct ids are read as 500, 500 and 200.
    constexpr size_t kIdsPerQuery = 500;
    for (size_t at = 0; at < wanted.size() && !read_failed; at += kIdsPerQuery) {
        std::vector<int64_t> part(wanted.begin() + static_cast<std::ptrdiff_t>(at),
                                  wanted.begin() + static_cast<std::ptrdiff_t>(std::min(wanted.size(), at + kIdsPerQuery)));
        auto hits = hits_by_ids(c, part);
        if (!hits.ok()) {
            read_failed = hits.error();
            break;
        }
        for (auto& h : *hits) by_id.emplace(h.chunk_id, std::move(h));
    }

    KeywordLists given;
    const bool have_given = static_cast<bool>(keyword);
    // Called once, after the vector scan and the chunk reads, even if some points have already
    // failed.
    if (have_given) given = keyword();

    auto one = [&](size_t i) -> Result<std::vector<KbHit>> {
        if (failed[i]) return err(*failed[i]);
        std::vector<KbHit> vlist;
        if (matrix_of[i]) {
            // One failed chunk read fails every point that was scored against a matrix, while
            // points without a vector can still answer from keywords.
            if (read_failed) return err(*read_failed);
            for (const auto& s : scored[i]) {
                auto it = by_id.find(matrix_of[i]->rows[s.row].chunk_id);
                if (it == by_id.end()) continue;  // deleted since the matrix was read
                // Copied, not moved, because another point may need the same chunk with a
                // different score.
                KbHit h = it->second;
                h.source = HitSource::Vector;
                h.score = h.fused = s.score;
                vlist.push_back(std::move(h));
            }
        }
        const std::string_view text = i < texts.size() ? std::string_view(texts[i]) : std::string_view();
        std::vector<KbHit> klist;
        // A point beyond the end of the supplied lists runs its own keyword search, and one
        // without a text searches for an empty string.
        if (have_given && i < given.size()) {
            if (!given[i].ok()) return err(given[i].error());
            klist = *given[i];
        } else {
            VORLA_TRY(klist, keyword_search(c, text, cand, company));
        }
        // A point with a vector goes through fusion even when its vector list came out empty;
        // without one, the keyword list is simply cut to top_k.
        if (!vecs[i].empty()) return fuse(std::move(vlist), klist, top_k);
        if (klist.size() > top_k) klist.resize(top_k);
        return klist;
    };
    KeywordLists out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(one(i));
    return out;
}

}  // namespace telka_desktop_lib::store::kb
