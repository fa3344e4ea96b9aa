// SHA-256 of a byte string as 64 lower-case hexadecimal digits: the key of
// content-addressed stores (bid images, package entries).
#pragma once

#include <string>
#include <string_view>

namespace telka_desktop_lib::store::pkg {

std::string sha256_hex(std::string_view bytes);

}  // namespace telka_desktop_lib::store::pkg
