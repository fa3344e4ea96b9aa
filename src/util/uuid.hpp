#pragma once
#include <string>

namespace telka_desktop_lib::util {
// RFC 9562 version 7 UUID (Unix milliseconds + random bits), lower case with hyphens.
std::string uuid_v7();
}
