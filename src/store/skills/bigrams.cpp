/*
 * Cuts a text into overlapping two-ideograph strings, dropping stock pairs and repeats, for
 * callers that compare texts by the pairs they share.
 */
#include "store/skills/bigrams.hpp"

#include <algorithm>
#include <array>

#include "util/han.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::skills {

namespace {

constexpr std::array<std::u32string_view, 14> kStopPairs = {
    U"施工", U"工程", U"方案", U"措施", U"管理", U"保证", U"技术",
    U"组织", U"安排", U"要求", U"主要", U"及其", U"以及", U"工作",
};

}  // namespace

std::vector<std::string> cjk_bigrams(std::string_view text) {
    std::vector<std::u32string> pairs;
    char32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = util::utf8_next(text, i);
        if (!util::is_han(cp)) continue;
        if (prev != 0) {
            std::u32string pair{prev, cp};
            if (std::find(kStopPairs.begin(), kStopPairs.end(), pair) == kStopPairs.end()) pairs.push_back(pair);
        }
        // Runs even after a stop pair, so the chain goes on: 施工方案 gives 施工 and 方案, both dropped,
        // and keeps 工方. Only ideographs reach this line, so 0 means none has been seen yet.
        prev = cp;
    }
    // Code-point order; the UTF-8 texts built from them sort the same way.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::vector<std::string> out;
    out.reserve(pairs.size());
    for (const auto& p : pairs) {
        std::string s;
        util::utf8_append(s, p[0]);
        util::utf8_append(s, p[1]);
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace telka_desktop_lib::store::skills
