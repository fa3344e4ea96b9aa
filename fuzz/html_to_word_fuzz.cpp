// Fuzz target: bid HTML to Word body content (markup repair, XML events,
// paragraphs, tables, lists, pictures from data addresses, links). The result
// never fails, and every piece of body XML it gives must be well formed: a
// fault here would be markup written into the document from the bid's text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "store/reading/ofd_package.hpp"
#include "store/word/html_body.hpp"

namespace tdl = telka_desktop_lib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto html = vorla_fuzz::as_text(data, size);
    tdl::store::word::PackageSink sink;
    auto layout = tdl::doclayout::default_layout();
    layout.headingNumbering = size % 2 == 0;
    auto body = tdl::store::word::html_to_body(html, layout, sink);
    std::string doc =
        "<w:body xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">";
    for (const auto& item : body.items) doc += item.xml;
    doc += "</w:body>";
    VORLA_FUZZ_EXPECT(tdl::store::ofd::pkg::parse_xml(doc).ok(), "body XML that is not well formed");
    return 0;
}
