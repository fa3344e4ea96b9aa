// Escaping of text written into HTML and XML. The callers differ in where the
// text goes, so each picks the function for its place:
//   escape_text       & < >          element text
//   escape_attr       & < > "        attribute values in double quotes
//   escape_attr_any   & < > " '      attribute values in either quote
//   escape_xml        & < > "        XML 1.0 element text or attribute, with the
//                                    control characters XML 1.0 forbids dropped
//   escape_xml_attr   & < > "        as escape_xml, but tab, LF and CR written as
//                                    character references (attribute-value
//                                    normalisation would turn them into spaces)
//                                    and U+FFFE / U+FFFF dropped as well
#pragma once

#include <string>
#include <string_view>

namespace telka_desktop_lib::util {

std::string escape_text(std::string_view s);
std::string escape_attr(std::string_view s);
std::string escape_attr_any(std::string_view s);
std::string escape_xml(std::string_view s);
std::string escape_xml_attr(std::string_view s);

// The first position at or after `from` that holds `a` or `b`, or npos; eight
// bytes at a time (bid bodies carry their pictures as megabytes of base64).
size_t find_either(std::string_view s, size_t from, char a, char b);

}  // namespace telka_desktop_lib::util
