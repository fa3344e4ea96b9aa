// Identity-card numbers in free text (log lines, crash reports) masked to their
// first and last four characters, so a staff member's number never lands in a file.
#pragma once

#include <string>
#include <string_view>

namespace telka_desktop_lib::util {

// Every run of 15 digits, or 17 digits and a final digit or X, that is not part of
// a longer run of letters and digits, becomes "1101********1234".
std::string mask_id_numbers(std::string_view text);

}  // namespace telka_desktop_lib::util
