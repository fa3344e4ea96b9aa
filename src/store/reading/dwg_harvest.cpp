// Chinese text found in DWG object data by scanning, with the plausibility
// tests that keep bit noise out, and the shared table of common hanzi.
#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "store/reading/dwgtext.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::dwgtext {

namespace {

// Recovers readable Chinese strings from raw object data whose text may start at any bit.
// harvest_strings makes the eight bit-shifted views of the section and hands them one by one to
// scan_8bit or scan_utf16, which collect loose candidate runs. clean_candidate then trims each run
// and rejects those whose statistics look like noise, and drop_trailing_noise makes a last pass
// that compares the accepted strings with each other. These tests rest on one lazily built table
// of hanzi levels, reached through hanzi_level.
struct ConverterCloser {
    void operator()(UConverter* c) const { if (c) ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr open_gbk() {
    UErrorCode ec = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open("GBK", &ec));
    if (U_FAILURE(ec)) return nullptr;
    return c;
}

// Built once on first use by encoding each code point to GBK and classifying the lead byte. If the
// converter cannot be opened the table stays all zero, so is_hanzi is false for everything and
// clean_candidate rejects every string.
const std::array<uint8_t, 0xA000 - 0x4E00>& hanzi_table() {
    static const auto table = [] {
        std::array<uint8_t, 0xA000 - 0x4E00> t{};
        ConverterPtr c = open_gbk();
        if (!c) return t;
        UErrorCode cb = U_ZERO_ERROR;
        // With the stop callback an unmappable character reports an error and is skipped below;
        // the default would write substitute bytes instead.
        ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &cb);
        for (char32_t cp = 0x4E00; cp < 0xA000; ++cp) {
            UChar u = static_cast<UChar>(cp);
            char out[8];
            UErrorCode ec = U_ZERO_ERROR;
            int32_t n = ucnv_fromUChars(c.get(), out, sizeof out, &u, 1, &ec);
            ucnv_reset(c.get());
            if (U_FAILURE(ec) || n != 2) continue;
            auto b1 = static_cast<uint8_t>(out[0]), b2 = static_cast<uint8_t>(out[1]);
            // GBK also uses trail bytes below 0xA1 for its extension characters. Those are left at
            // 0, so only the GB 2312 area counts as hanzi.
            if (b2 < 0xA1 || b2 > 0xFE) continue;
            if (b1 >= 0xB0 && b1 <= 0xD7) t[cp - 0x4E00] = 1;
            else if (b1 >= 0xD8 && b1 <= 0xF7) t[cp - 0x4E00] = 2;
        }
        return t;
    }();
    return table;
}

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_alnum(char32_t c) { return is_ascii_letter(c) || (c >= '0' && c <= '9'); }

std::u32string to_u32(std::string_view s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) out.push_back(util::utf8_next(s, i));
    return out;
}

std::string to_utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) util::utf8_append(out, c);
    return out;
}

void trim_u32(std::u32string& s) {
    size_t a = 0, b = s.size();
    while (a < b && util::is_white_space(s[a])) ++a;
    while (b > a && util::is_white_space(s[b - 1])) --b;
    s = s.substr(a, b - a);
}

bool in_punctuation_set(char32_t c) {
    static const std::u32string set = U"《》。，、：；“”‘’（）【】～－—…·×％＃℃㎡ ";
    return set.find(c) != std::u32string::npos;
}

bool is_short_symbol(char32_t c) {
    return c == '<' || c == '>' || c == '{' || c == '}' || c == '\\' || c == '|' || c == '^' || c == '`' || c == '~';
}

// Collects runs of printable ASCII and two-byte pairs with lead 0xA1..0xF7 and trail 0xA1..0xFE. A
// pair is taken whole, so its trail byte is never tested as a lead.
void scan_8bit(const Bytes& b, std::vector<std::string>& candidates) {
    std::string run;
    size_t i = 0;
    while (i < b.size()) {
        uint8_t c = b[i];
        if (c >= 0x20 && c <= 0x7E) {
            run.push_back(static_cast<char>(c));
            ++i;
        } else if (c >= 0xA1 && c <= 0xF7 && i + 1 < b.size() && b[i + 1] >= 0xA1 && b[i + 1] <= 0xFE) {
            run.push_back(static_cast<char>(c));
            run.push_back(static_cast<char>(b[i + 1]));
            i += 2;
        } else {
            // Only one byte is skipped, so the next one gets a fresh chance: in B0 41 the B0 ends
            // the run and 41 starts a new one.
            flush_byte_run(run, candidates);
            ++i;
        }
    }
    flush_byte_run(run, candidates);
}

// Reads little-endian 16-bit units twice, from byte 0 and from byte 1, because the bit shifts in
// harvest_strings cover offsets within a byte but not the odd byte position.
void scan_utf16(const Bytes& b, std::vector<std::string>& candidates) {
    for (size_t start = 0; start < 2; ++start) {
        std::u32string run;
        auto end_run = [&] {
            // Counts characters, not bytes; six matches the minimum length in clean_candidate, so
            // shorter runs would be rejected there anyway.
            if (run.size() >= 6) candidates.push_back(to_utf8(run));
            run.clear();
        };
        for (size_t i = start; i + 2 <= b.size(); i += 2) {
            char32_t u = static_cast<char32_t>(b[i] | (b[i + 1] << 8));
            bool joins;
            if (u >= 0xD800 && u <= 0xDFFF) joins = false;
            else if (is_hanzi(u)) joins = true;
            else if (u < 0x80) joins = u >= 0x20 && u <= 0x7E;
            else joins = in_punctuation_set(u);
            if (joins) run.push_back(u);
            else end_run();
        }
        end_run();
    }
}

}  // namespace

int hanzi_level(char32_t cp) {
    // Keeps the table index in range; the scanners pass in arbitrary code points.
    if (cp < 0x4E00 || cp > 0x9FFF) return 0;
    return hanzi_table()[cp - 0x4E00];
}

std::string decode_gbk(std::string_view bytes) {
    if (bytes.empty()) return {};
    ConverterPtr c = open_gbk();
    if (!c) return std::string(bytes.size(), '?');
    std::u16string u(bytes.size() * 2 + 2, u'\0');
    UErrorCode ec = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(c.get(), u.data(), static_cast<int32_t>(u.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &ec);
    if (U_FAILURE(ec)) return std::string();
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
        char32_t cp = u[static_cast<size_t>(i)];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n) {
            char32_t lo = u[static_cast<size_t>(i) + 1];
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Joins a surrogate pair into one code point: D840 DC00 gives 0x10000 + (0x40 <<
                // 10) + 0 = 0x20000.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        if (cp == 0x1A) cp = 0xFFFD;  // ICU's substitute for an unmappable byte
        // A surrogate still present here had no partner and cannot be encoded in UTF-8.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        util::utf8_append(out, cp);
    }
    return out;
}

// The run is emptied whether or not it was long enough, so the scanner can go on filling the same
// string. The limit is in bytes: four hanzi or eight ASCII characters reach it.
void flush_byte_run(std::string& run, std::vector<std::string>& candidates) {
    if (run.size() >= 8) {
        if (run.size() >= 3 && static_cast<uint8_t>(run[0]) == 0xEF && static_cast<uint8_t>(run[1]) == 0xBB &&
            static_cast<uint8_t>(run[2]) == 0xBF) {
            std::string_view rest = std::string_view(run).substr(3);
            std::string text;
            size_t i = 0;
            while (i < rest.size()) util::utf8_append(text, util::utf8_next(rest, i));
            candidates.push_back(std::move(text));
        } else {
            candidates.push_back(decode_gbk(run));
        }
    }
    run.clear();
}

std::string clean_candidate(std::string_view text) {
    std::u32string s = to_u32(text);
    trim_u32(s);
    size_t lead = 0;
    while (lead < s.size() && s[lead] < 0x80 && !is_ascii_alnum(s[lead])) ++lead;
    s.erase(0, lead);
    // Removing leading ASCII symbols can expose whitespace that the first trim did not reach.
    trim_u32(s);

    size_t d = 0;
    while (d < s.size() && is_ascii_letter(s[d])) ++d;
    if (d >= 4) {
        std::unordered_map<char32_t, int> counts;
        int most = 0;
        for (size_t k = 0; k < d; ++k) most = std::max(most, ++counts[s[k]]);
        // A letter prefix is treated as noise when one letter, case-sensitive, occurs three times
        // in it. "UUUD5" before a hanzi has d = 4 and most = 3; the single non-letter 5 is
        // swallowed too. Without a hanzi right after, nothing is removed.
        if (most >= 3) {
            size_t prefix = d;
            if (prefix < s.size() && s[prefix] < 0x80 && !is_ascii_letter(s[prefix])) ++prefix;
            if (prefix < s.size() && is_hanzi(s[prefix])) s.erase(0, prefix);
        }
    }
    while (s.size() >= 2 && is_ascii_letter(s.back()) && is_hanzi(s[s.size() - 2])) s.pop_back();

    size_t n = s.size();
    size_t h = 0, h1 = 0, w = 0;
    std::unordered_map<char32_t, size_t> distinct, hanzi_counts;
    for (char32_t c : s) {
        int lv = hanzi_level(c);
        if (lv) {
            ++h;
            ++hanzi_counts[c];
        }
        if (lv == 1) ++h1;
        if (!util::is_white_space(c)) ++w;
        ++distinct[c];
    }
    if (n < 6 || h < 4) return {};
    // At least three quarters of the hanzi must be level 1: with h = 4, three pass and two fail.
    if (4 * h1 < 3 * h) return {};
    // Hanzi must make up at least 40% of the non-space characters, so 4 hanzi allow at most 10 in
    // total.
    if (10 * h < 4 * w) return {};
    if (2 * distinct.size() < n) return {};
    // Rejects text that repeats with period 1, 2 or 3. For n = 6 and k = 1 there are 5
    // comparisons, so 2 matches pass and 3 fail. The n >= 6 check above keeps n - k positive.
    for (size_t k = 1; k <= 3; ++k) {
        size_t r = 0;
        for (size_t i = k; i < n; ++i) {
            if (s[i] == s[i - k]) ++r;
        }
        if (!(2 * r < n - k)) return {};
    }
    size_t m = 0;
    for (const auto& [c, cnt] : hanzi_counts) m = std::max(m, cnt);
    // One hanzi may not dominate: 3 occurrences among 8 hanzi give 300 >= 272 and are rejected,
    // among 9 they give 300 < 306 and pass.
    if (m >= 3 && 100 * m >= 34 * h) return {};
    if (n <= 11 && std::any_of(s.begin(), s.end(), is_short_symbol)) return {};
    return to_utf8(s);
}

// Looks for stray final characters, which only show up when the strings are compared. A hanzi that
// ends at least three strings and occurs nowhere else in any of them is cut off. With no such
// hanzi the list comes back unchanged.
std::vector<std::string> drop_trailing_noise(std::vector<std::string> list) {
    std::map<char32_t, size_t> endings;
    std::unordered_set<char32_t> inner;
    for (const auto& s : list) {
        std::u32string u = to_u32(s);
        if (u.empty()) continue;
        if (is_hanzi(u.back())) {
            ++endings[u.back()];
            inner.insert(u.begin(), u.end() - 1);
        } else {
            inner.insert(u.begin(), u.end());
        }
    }
    std::unordered_set<char32_t> noise;
    for (const auto& [c, n] : endings) {
        if (n >= 3 && !inner.count(c)) noise.insert(c);
    }
    if (noise.empty()) return list;
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (auto& s : list) {
        std::u32string u = to_u32(s);
        std::string kept = s;
        if (!u.empty() && noise.count(u.back())) {
            u.pop_back();
            // The shortened text must pass all tests again; a six-character string, now five long,
            // is dropped.
            kept = clean_candidate(to_utf8(u));
            if (kept.empty()) continue;
        }
        // Strings that differed only in their noise ending become equal once cut, so the first is
        // kept.
        if (seen.insert(kept).second) out.push_back(std::move(kept));
    }
    return out;
}

std::vector<std::string> harvest_strings(const Bytes& section, StringMode mode) {
    std::vector<std::string> result;
    std::unordered_set<std::string> taken;
    Bytes shifted(section.size());
    for (int s = 0; s < 8; ++s) {
        const Bytes* copy = &section;
        if (s > 0) {
            for (size_t i = 0; i < section.size(); ++i) {
                uint8_t next = i + 1 < section.size() ? section[i + 1] : 0;
                // Moves the section left by s bits, filling from the next byte: with s = 3, bytes
                // 16 80 give B0 | 04 = B4. The last byte is filled with zeros.
                shifted[i] = static_cast<uint8_t>((section[i] << s) | (next >> (8 - s)));
            }
            copy = &shifted;
        }
        std::vector<std::string> candidates;
        if (mode == StringMode::Gbk8) scan_8bit(*copy, candidates);
        else scan_utf16(*copy, candidates);
        for (const auto& c : candidates) {
            std::string cleaned = clean_candidate(c);
            // The set spans all eight alignments, so a string found at several shifts is reported
            // once, at its first position.
            if (cleaned.empty() || !taken.insert(cleaned).second) continue;
            result.push_back(std::move(cleaned));
            // Hitting the limit ends the remaining shifts as well, but the noise pass still runs
            // on what was gathered.
            if (result.size() >= kMaxStrings) return drop_trailing_noise(std::move(result));
        }
    }
    return drop_trailing_noise(std::move(result));
}

}  // namespace telka_desktop_lib::store::dwgtext
