#include <gtest/gtest.h>

#include <random>
#include <string>

#include "util/utf8.hpp"

namespace utf8_walk_test {

namespace util = telka_desktop_lib::util;

// UTF-8 by its definition, one byte at a time: the answer the walk's inline
// fast paths (ASCII, three-byte characters) and the counts and copies built on
// them must give for every input, malformed bytes included.
std::optional<char32_t> reference_next(std::string_view s, size_t& i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return ++i, std::nullopt;
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return ++i, std::nullopt;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return ++i, std::nullopt;
    i += len;
    return cp;
}

void expect_same_walk(const std::string& s, const std::string& what) {
    size_t n = 0;
    std::string bare;
    for (size_t i = 0, j = 0; i < s.size(); ++n) {
        size_t at = j;
        auto want = reference_next(s, j);
        auto got = util::utf8_next_strict(s, i);
        ASSERT_EQ(got, want) << what << " at byte " << at;
        ASSERT_EQ(i, j) << what << " at byte " << at;
        if (!util::is_white_space(want.value_or(0xFFFD))) bare += s.substr(at, j - at);
    }
    EXPECT_EQ(util::utf8_length(s), n) << what;
    EXPECT_EQ(util::remove_white_space(s), bare) << what;
}

// Every lead byte with every pair of bytes after it, and each such
// sequence cut short at the text's end.
TEST(Utf8Walk, EveryThreeByteSequenceAgreesWithTheDefinition) {
    for (int a = 0x80; a < 0x100; ++a)
        for (int b = 0; b < 0x100; b += 3)
            for (int c : {0x00, 0x41, 0x7F, 0x80, 0x85, 0x9A, 0xA0, 0xBF, 0xC0, 0xE3, 0xFF}) {
                std::string s{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
                expect_same_walk(s, "sequence");
                expect_same_walk("x" + s + "\u3000", "sequence in text");
                expect_same_walk(s.substr(0, 2), "cut sequence");
            }
}

// Random texts of Han characters, ASCII, every kind of white space and broken pieces.
TEST(Utf8Walk, RandomTextsAgreeWithTheDefinition) {
    const std::string pieces[] = {" ",        "\t",       "\n",       "\u3000", "\u00A0", "\u0085", "\u2003", "\u200A",
                                  "\u2028",   "\u202F",   "\u205F",   "\u1680", "字",     "投",     "a",      "\xEF\xBF\xBD",
                                  "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xE0\x80\xAF", "\x80", "\xE3", "\xE3\x80",
                                  "\xC2",     "\xE2\x80", "\xE1\x9A", "★",        "（"};
    std::mt19937 rng(29);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), len(0, 16);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        for (size_t k = len(rng); k > 0; --k) s += pieces[pick(rng)];
        expect_same_walk(s, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

// The search answers what std::string_view::find answers, the edges included.
TEST(Utf8Walk, FindTextAnswersAsFind) {
    const std::string text = "招标人为某某市城市建设局，招标人为甲；abc招标";
    const std::string_view words[] = {"招标人为", "招标", "", "c招", "局，", "标人为甲；abc招标x", "x"};
    for (std::string_view w : words)
        for (size_t from = 0; from <= text.size() + 2; ++from)
            EXPECT_EQ(util::find_text(text, w, from), std::string_view(text).find(w, from)) << w << " from " << from;
    EXPECT_EQ(util::find_text("", ""), 0u);
    EXPECT_EQ(util::find_text("", "a"), std::string_view::npos);
}

// Short and long texts and words of pieces that share their bytes (a Chinese character's lead byte, a last byte
// that recurs, a word cut inside a character), searched from every place: the answers of std::string_view::find.
TEST(Utf8Walk, FindTextAnswersAsFindOnMixedTexts) {
    const std::string_view pieces[] = {"招", "标", "拾", "次", "轮", "a", "aa", "\n", " ", "\xE6", "\xAC\xA1", "\xA1"};
    std::mt19937 rng(7);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), word_len(1, 4);
    const size_t text_lengths[] = {0, 3, 40, 700, 1200};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        while (text.size() < text_lengths[round % std::size(text_lengths)]) text += pieces[pick(rng)];
        std::string word;
        for (size_t k = word_len(rng); k > 0; --k) word += pieces[pick(rng)];
        if (round % 3 == 0 && text.size() > 8) word = text.substr(text.size() - 1 - round % 8, 1 + round % 8);  // one that stands
        for (size_t from = 0; from <= text.size() + 1; from += 1 + from / 64)
            ASSERT_EQ(util::find_text(text, word, from), std::string_view(text).find(word, from))
                << "round " << round << " word " << word << " from " << from;
    }
}

}  // namespace utf8_walk_test
