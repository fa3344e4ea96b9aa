// A look at a PDF's form XObjects before PDFium opens it. A form drawn many
// times by a form drawn many times … (a few KB of objects) makes PDFium expand
// every drawing in memory: 8 levels of 40 took 23.5 GB. PDFium has no budget of
// its own, so the expansion is counted here, from the content streams alone, and
// a document past the cap never reaches it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::store::pdf_forms {

// Forms one page may draw, counting each drawing of a form inside a form.
inline constexpr uint64_t kMaxFormsPerPage = 100000;
// Forms inside forms, deeper than any real document nests them.
inline constexpr int kMaxFormDepth = 32;
// Decoded content looked at for one document.
inline constexpr uint64_t kMaxScanBytes = 256ULL << 20;

// Fails with "PDF 第 N 页的表单对象层层嵌套（…），疑似恶意构造，已拒绝读取" when a page
// passes a cap; a file QPDF cannot read, or a page without forms, passes (PDFium
// then says what it says).
// check_file looks from a bounded copy of the program (a copy looks itself);
// the caller holds PDFIUM_LOCK. A copy that meets its bounds refuses the file
// with the PDF reader's aborted message.
Status check_file(const std::filesystem::path& path);
Status check_bytes(std::string_view bytes);
// Whether the bytes of a PDF may hold a form XObject at all: false only when no
// name in the file says "Form" and every /Subtype has a name as its value.
// check_file and check_bytes look through QPDF only when it answers true.
bool may_draw_forms(std::string_view bytes);
// Opens QPDF and finds the entry points the look uses, once, before a fork.
void warm_up();
// The same, only when the file at `path` may draw forms (a copy that reads it
// then looks through QPDF): reading a Word export never opens QPDF.
void warm_up_for(const std::filesystem::path& path);

}  // namespace telka_desktop_lib::store::pdf_forms
