#include "util/id_mask.hpp"

namespace telka_desktop_lib::util {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string mask_id_numbers(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_alnum(text[i])) {
            out.push_back(text[i++]);
            continue;
        }
        // One run of ASCII letters and digits, judged as a whole.
        std::size_t j = i;
        while (j < text.size() && is_alnum(text[j])) ++j;
        std::string_view run = text.substr(i, j - i);
        bool digits_only = true;
        for (std::size_t k = 0; k + 1 < run.size(); ++k) digits_only = digits_only && is_digit(run[k]);
        const char last = run.back();
        const bool id18 = run.size() == 18 && digits_only && (is_digit(last) || last == 'X' || last == 'x');
        const bool id15 = run.size() == 15 && digits_only && is_digit(last);
        if (id18 || id15) {
            out.append(run.substr(0, 4)).append("********").append(run.substr(run.size() - 4));
        } else {
            out.append(run);
        }
        i = j;
    }
    return out;
}

}  // namespace telka_desktop_lib::util
