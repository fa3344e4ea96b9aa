// Builds small PDF files for the reading tests: positioned Latin and CJK text,
// filled rectangles and stroked lines (for ruled tables), image-only pages.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_home.hpp"

namespace vorla_test {

enum class CjkMode {
    IdentityToUnicode,    // Type0, Identity-H, with a ToUnicode map
    IdentityNoToUnicode,  // Type0, Identity-H, no map: text cannot be recovered
    Ucs2,                 // Type0, UniGB-UCS2-H
    Gbk,                  // Type0, GBK-EUC-H
};

struct PdfText {
    double x = 0, y = 0, size = 12;
    std::string utf8;
    bool cjk = false;
};

struct PdfRect {
    double x = 0, y = 0, w = 0, h = 0;
};

struct PdfPage {
    double width = 595.28, height = 841.89;
    std::vector<PdfText> texts;
    std::vector<PdfRect> rects;  // filled rectangles (thin ones are rules)
    std::vector<PdfRect> lines;  // stroked straight lines from (x, y) to (x + w, y + h)
    bool image = false;          // one image covering most of the page
};

std::string make_pdf(const std::vector<PdfPage>& pages, CjkMode mode = CjkMode::IdentityToUnicode);

// A grid of ruled cells: rows × cols cells starting at top-left (x, top), each w × h,
// with texts (row-major) placed inside; rules are 0.8 pt filled rectangles.
void add_ruled_table(PdfPage& page, double x, double top, double w, double h,
                     const std::vector<std::vector<std::string>>& cells, bool cjk);

// Runs a shell command, answers its standard output; sets *status when given.
std::string run_cmd(const std::string& cmd, int* status = nullptr);

// The resource folder next to the test programs (build/resources).
std::filesystem::path build_resources_dir();

}  // namespace vorla_test
