#include "store/writing/anonbid.hpp"

#include "store/rules/tender_lines.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::anonbid {

namespace anonbid_detail {

std::u32string to_u32(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) out.push_back(util::utf8_next(s, i));
    return out;
}

std::string to_utf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) util::utf8_append(out, c);
    return out;
}

bool window_has(std::u32string_view text, std::size_t from, std::size_t to, std::u32string_view needle) {
    return text.substr(from, to - from).find(needle) != std::u32string_view::npos;
}

}  // namespace anonbid_detail

using namespace anonbid_detail;

const std::vector<std::string_view>& blind_bid_negations() {
    static const std::vector<std::string_view> words = {"不采用暗标", "非暗标", "不实行暗标", "暗标：否",
                                                        "暗标:否",   "暗标：无", "暗标:无"};
    return words;
}

bool text_demands_blind_bid(std::string_view tender_text) {
    std::u32string text;
    for (char32_t c : to_u32(tender_text))
        if (!util::is_white_space(c)) text.push_back(c);
    static const std::u32string mention = U"暗标";
    std::vector<std::u32string> negations;
    for (auto n : blind_bid_negations()) negations.push_back(to_u32(n));
    const std::size_t n = text.size();
    for (std::size_t i = text.find(mention); i != std::u32string::npos; i = text.find(mention, i + mention.size())) {
        std::size_t e = i + mention.size();
        std::size_t near_from = i >= 6 ? i - 6 : 0, near_to = std::min(n, e + 4);
        bool negated = false;
        for (const auto& neg : negations)
            if (window_has(text, near_from, near_to, neg)) negated = true;
        std::size_t wide_from = i >= 80 ? i - 80 : 0, wide_to = std::min(n, e + 80);
        bool demand = (window_has(text, wide_from, wide_to, U"识别投标人身份") ||
                       window_has(text, wide_from, wide_to, U"不得出现投标人")) &&
                      window_has(text, wide_from, wide_to, U"技术");
        if (!negated && demand) return true;
    }
    return false;
}

bool detect_blind_bid(Conn& c, std::int64_t project_id, std::string_view doc_type) {
    if (doc_type != "technical") return false;
    auto lines = clauses::load_tender_lines(c, project_id);
    if (!lines.ok()) return false;
    std::string joined;
    for (const auto& l : *lines) joined += l.text;
    return text_demands_blind_bid(joined);
}

std::vector<std::string> bidder_names(std::string_view company_name) {
    std::string name = util::trim_ws_copy(company_name);
    if (name.empty()) return {};
    std::vector<std::string> out{name};
    for (const char* suffix : kCompanyFormSuffixes) {
        std::string_view sfx = suffix;
        if (name.size() >= sfx.size() && std::string_view(name).substr(name.size() - sfx.size()) == sfx) {
            std::string stem = name.substr(0, name.size() - sfx.size());
            if (util::utf8_length(stem) >= 4) out.push_back(std::move(stem));
            break;
        }
    }
    return out;
}

std::vector<std::string> name_leaks(std::string_view text, std::string_view company_name) {
    return names_leaks(text, bidder_names(company_name), "");
}

std::vector<std::string> names_leaks(std::string_view text, const std::vector<std::string>& names,
                                     std::string_view where) {
    std::vector<std::string> out;
    if (names.empty()) return out;
    const std::u32string original = to_u32(text);
    std::u32string work = original;
    const std::size_t n = original.size();
    for (const auto& name_text : names) {
        std::u32string name = to_u32(name_text);
        if (name.empty()) continue;
        std::vector<std::size_t> hits;
        for (std::size_t p = work.find(name); p != std::u32string::npos; p = work.find(name, p + name.size()))
            hits.push_back(p);
        if (hits.empty()) continue;
        std::size_t p = hits.front(), m = name.size();
        std::size_t from = p >= 15 ? p - 15 : 0, to = std::min(n, p + m + 15);
        std::string excerpt;
        std::u32string piece;
        auto flush = [&] {
            if (piece.empty()) return;
            if (!excerpt.empty()) excerpt += ' ';
            excerpt += to_utf8(piece);
            piece.clear();
        };
        for (std::size_t i = from; i < to; ++i) {
            if (util::is_white_space(original[i]))
                flush();
            else
                piece.push_back(original[i]);
        }
        flush();
        out.push_back("「" + name_text + "」×" + std::to_string(hits.size()) + std::string(where) + "：…" + excerpt +
                      "…");
        for (std::size_t h : hits)
            for (std::size_t k = 0; k < m; ++k) work[h + k] = U'\0';
    }
    return out;
}

}  // namespace telka_desktop_lib::store::anonbid
