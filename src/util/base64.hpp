// Standard base64 (RFC 4648 alphabet, "=" padding), the one codec every
// module uses: sealed fields, OFD signature values, update keys and signatures,
// the page's script hashes, the pictures of bid bodies.
#pragma once

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::util {

std::string base64_encode(std::string_view bytes);

// Strict: the length must be a multiple of four, padding only at the end and
// the bits it drops zero (the canonical form), no white space. The empty text
// decodes to the empty string. Errors start with "base64 解码失败: ".
Result<std::string> base64_decode(std::string_view text);

// The same for the payload of a data URI as HTML carries it: the white space
// HTML allows inside an attribute (tab, line feed, form feed, carriage return,
// space) is skipped wherever it stands; the rest must be canonical as above.
Result<std::string> base64_decode_html_spaced(std::string_view text);

}  // namespace telka_desktop_lib::util
