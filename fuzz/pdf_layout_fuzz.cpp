// Fuzz target: the page layout rebuild and the page readers' wire form. A
// subverted or broken reading copy hands the parent whatever bytes it likes,
// and the layout takes whatever positions a PDF's glyphs claim (NaN, infinite,
// overlapping, millions of them), so both are fed arbitrary input here.
// Input: a switches byte, then 13-byte records (extract.hpp caps what a page
// may hold, as the readers do): a character (code point, box) or a ruling line;
// a record whose first byte is 0xFF carries raw float bits instead (NaN, ∞).
// The records make two pages, rebuilt and assembled as a document; the whole
// input is also decoded as one page on the wire, and what decodes must encode
// back to bytes that decode the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "store/reading/engine.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/layout.hpp"
#include "store/reading/page_workers.hpp"
#include "util/utf8.hpp"

namespace tdl = telka_desktop_lib;
namespace layout = tdl::store::layout;
namespace extract = tdl::store::extract;

namespace {

constexpr size_t kRecord = 13;

int16_t i16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

float raw_float(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Code points where tenders have them: ASCII, CJK, full-width marks, and now and
// then anything (surrogates and private use included).
uint32_t code_point(uint8_t kind, uint16_t v) {
    switch (kind % 4) {
        case 0: return 0x20 + v % 0x5F;
        case 1: return 0x4E00 + v % 0x5200;
        case 2: return 0xFF00 + v % 0x100;
        default: return v;
    }
}

void add_record(const uint8_t* r, layout::PageChars& page) {
    if (r[0] == 0xFF) {
        // Raw bits: a character box or a rule from them, whatever they say.
        layout::LayoutChar c;
        c.ch = 0x4E00 + r[1];
        c.left = raw_float(r + 1);
        c.right = raw_float(r + 5);
        c.bottom = raw_float(r + 9);
        c.top = c.bottom + 10;
        page.chars.push_back(c);
        return;
    }
    const float x = i16(r + 3) / 4.0f, y = i16(r + 5) / 4.0f;
    const float w = static_cast<float>(r[7] % 64) / 2.0f, h = static_cast<float>(r[8] % 64) / 2.0f;
    if (r[0] & 1) {
        layout::RuleSegment s;
        s.horizontal = (r[0] & 2) != 0;
        s.pos = x;
        s.from = y;
        s.to = y + i16(r + 9) / 4.0f;
        s.thickness = static_cast<float>(r[11] % 8) / 4.0f;
        s.joint = (r[0] & 4) != 0;
        page.rules.push_back(s);
        return;
    }
    uint16_t v;
    std::memcpy(&v, r + 1, 2);
    layout::LayoutChar c;
    c.ch = code_point(r[0] >> 1, v);
    // The readers pass on scalar values only.
    if (!tdl::store::reading::is_scalar_value(c.ch)) return;
    c.left = x;
    c.right = x + w;
    c.bottom = y;
    c.top = y + h;
    page.chars.push_back(c);
}

void check_wire(std::string_view in) {
    extract::PageOutcome page;
    if (!extract::decode_page(in, page)) return;
    std::string again;
    extract::encode_page(page, again);
    extract::PageOutcome back;
    VORLA_FUZZ_EXPECT(extract::decode_page(again, back), "an encoded page does not decode");
    std::string twice;
    extract::encode_page(back, twice);
    VORLA_FUZZ_EXPECT(twice == again, "a page changes on its way over the wire and back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_wire(vorla_fuzz::as_text(data, size));
    if (size < 1) return 0;
    const uint8_t sw = data[0];
    layout::LayoutOptions opts;
    opts.enabled = true;
    opts.columns = (sw & 1) == 0;
    opts.tables = (sw & 2) == 0;
    opts.header_footer = (sw & 4) == 0;

    std::vector<layout::PageChars> pages(2);
    for (auto& p : pages) {
        p.page_height = (sw & 8) ? 842.0f : 595.0f;
        p.page_width = (sw & 16) ? 0.0f : ((sw & 8) ? 595.0f : 842.0f);
    }
    const size_t records = (size - 1) / kRecord;
    for (size_t i = 0; i < records; ++i) {
        auto& page = pages[i * 2 < records ? 0 : 1];
        if (page.chars.size() >= extract::kMaxLayoutChars || page.rules.size() >= extract::kMaxRulingSegments) continue;
        add_record(data + 1 + i * kRecord, page);
    }

    std::vector<extract::RawPage> raw;
    std::vector<std::optional<layout::PageLayout>> layouts;
    for (size_t i = 0; i < pages.size(); ++i) {
        auto built = layout::rebuild_page(pages[i], opts);
        (void)layout::header_footer_candidates(built);
        (void)layout::furniture_candidates(built);
        extract::RawPage r;
        r.page = static_cast<uint32_t>(i + 1);
        for (const auto& c : pages[i].chars) tdl::util::utf8_append(r.text, c.ch);
        r.text_in_layout = built.has_lines();
        raw.push_back(std::move(r));
        layouts.push_back(std::move(built));
    }
    auto doc = extract::assemble_pages("pdf", 2, std::move(raw), std::move(layouts), opts);
    for (const auto& p : doc.pages)
        VORLA_FUZZ_EXPECT(tdl::util::utf8_valid(p.text), "a rebuilt page's text is not UTF-8");
    VORLA_FUZZ_EXPECT(doc.pages.size() <= 2, "more pages assembled than read");
    return 0;
}
