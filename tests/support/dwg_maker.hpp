// Synthetic DWG containers of the R2004 family for the drawing tests: a
// scrambled file header, a page map, a section map and the data pages of an
// object section, stored or compressed (literal runs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorla_test {

using DwgBytes = std::vector<uint8_t>;

struct DwgSpec {
    std::string version = "AC1018";
    DwgBytes objects;               // the object section's bytes
    size_t page_size = 0x7400;      // bytes per data page
    bool compressed = true;         // data pages and system pages
    std::string section_name = "AcDb:AcDbObjects";
    bool extra_section_first = true;  // a stored section before the object one
    bool gap_entry = true;            // a negative page-map entry among the pages
};

DwgBytes make_dwg(const DwgSpec& spec);

// One literal run followed by the end opcode: the simplest valid compressed stream.
DwgBytes compress_literal(const DwgBytes& data);

// UTF-8 to GBK bytes and to UTF-16LE bytes.
DwgBytes gbk_bytes(const std::string& utf8);
DwgBytes utf16le_bytes(const std::string& utf8);

}  // namespace vorla_test
