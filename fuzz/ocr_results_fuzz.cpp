// Fuzz target: what the recognition roads hand back, read the way the
// commands read it. The first byte picks the road ('0', '1', '2', or any byte
// by its value modulo 3):
// 0  a vision model's reply: the licence JSON, and the page text merged into a
//    document's text (pages, OCR marks and counts kept consistent);
// 1  the local engine's recognised boxes, one per line "x1 y1 x2 y2 score text":
//    lines rebuilt from their geometry, the licence, certificate and contract
//    fields and the dates;
// 2  the engine's raw outputs: the bytes as a probability map (two size bytes
//    first, then the page size) for the boxes and their reading order, the
//    crops the engine takes of them, and the same bytes as CTC steps over a
//    small dictionary.
// Every text must stay valid UTF-8 and every box inside the page.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/ocr.hpp"
#include "fuzz_support.hpp"
#include "store/localocr/fields.hpp"
#include "store/localocr/post.hpp"
#include "store/ocr/ocr.hpp"
#include "store/writing/ocrfill_contract.hpp"
#include "util/utf8.hpp"

namespace tdl = telka_desktop_lib;
namespace lo = tdl::store::localocr;
namespace fields = lo::fields;
namespace post = lo::post;
namespace ocr = tdl::store::ocr;

namespace {

void text_ok(std::string_view s, const char* what) { VORLA_FUZZ_EXPECT(tdl::util::utf8_valid(s), what); }

void licence_ok(const fields::LicenseFields& f) {
    for (const std::string* s : {&f.name, &f.creditCode, &f.legalPerson, &f.regCapital, &f.address, &f.establishedAt,
                                 &f.businessScope})
        text_ok(*s, "a licence field is not UTF-8");
}

void vision_road(std::string_view reply) {
    auto lic = tdl::commands::license_from_vision_reply(reply);
    if (lic.ok()) licence_ok(*lic);
    else VORLA_FUZZ_EXPECT(!lic.error().empty(), "a licence reply refused without a message");

    // The tender page road: a reply that is readable becomes page 2's text.
    tdl::store::extract::ExtractedDoc doc;
    doc.kind = "pdf";
    doc.page_count = 3;
    for (uint32_t p = 1; p <= 3; ++p) doc.pages.push_back({p, p == 2 ? "" : "第" + std::to_string(p) + "页正文", 0});
    for (auto& p : doc.pages) p.char_count = ocr::char_count(p.text);
    doc.ocr_pages = {2, 3};
    doc.garbled_pages = {3};
    std::vector<ocr::OcrPageResult> results;
    ocr::OcrPageResult r;
    r.page = 2;
    if (ocr::is_unreadable(reply)) {
        r.error = ocr::kUnreadable;
    } else {
        r.text = tdl::util::trim_ws_copy(reply);
        r.charCount = ocr::char_count(r.text);
    }
    results.push_back(r);
    results.push_back({3, "", 0, "识别失败"});
    auto summary = ocr::summarize_results(results);
    VORLA_FUZZ_EXPECT(summary.succeeded + summary.failed == results.size(), "a page neither read nor failed");
    ocr::merge_into_doc(doc, results);
    uint64_t total = 0;
    for (const auto& p : doc.pages) total += p.char_count;
    VORLA_FUZZ_EXPECT(total == doc.char_count, "the document's count is not its pages' sum");
    VORLA_FUZZ_EXPECT(std::is_sorted(doc.ocr_recovered.begin(), doc.ocr_recovered.end()), "recovered pages unsorted");
    for (auto g : doc.garbled_pages)
        VORLA_FUZZ_EXPECT(std::count(doc.ocr_pages.begin(), doc.ocr_pages.end(), g) == 1,
                          "a garbled page that is no OCR page");
}

// "x1 y1 x2 y2 score text" lines; a line that does not start so is skipped.
std::vector<lo::OcrItem> items_of(std::string_view in) {
    std::vector<lo::OcrItem> out;
    size_t at = 0;
    while (at < in.size() && out.size() < 400) {
        size_t nl = in.find('\n', at);
        if (nl == std::string_view::npos) nl = in.size();
        std::string_view line = in.substr(at, nl - at);
        at = nl + 1;
        uint32_t v[4];
        const char* p = line.data();
        const char* end = line.data() + line.size();
        bool ok = true;
        for (auto& x : v) {
            while (p < end && *p == ' ') ++p;
            auto r = std::from_chars(p, end, x);
            if (r.ec != std::errc()) ok = false;
            p = r.ptr;
        }
        float score = 0;
        while (p < end && *p == ' ') ++p;
        auto r = std::from_chars(p, end, score);
        if (!ok || r.ec != std::errc()) continue;
        p = r.ptr;
        if (p < end && *p == ' ') ++p;
        std::string text(p, end);
        if (!tdl::util::utf8_valid(text)) continue;  // the engine's texts are dictionary entries, UTF-8
        out.push_back({std::move(text), score, v[0], v[1], v[2], v[3]});
    }
    return out;
}

void items_road(std::string_view in) {
    auto items = items_of(in);
    auto lines = post::assemble_lines(items);
    text_ok(lines, "rebuilt lines are not UTF-8");
    text_ok(post::join_items(items), "joined items are not UTF-8");
    licence_ok(fields::license_fields(items));
    auto cert = fields::cert_fields(items);
    for (const std::string* s : {&cert.name, &cert.certNo, &cert.company, &cert.issuer, &cert.issueDate,
                                 &cert.expireDate, &cert.grade, &cert.major})
        text_ok(*s, "a certificate field is not UTF-8");
    auto contract = tdl::store::ocrfill::contract_fields(lines);
    for (const auto& d : fields::find_dates(lines)) VORLA_FUZZ_EXPECT(d.size() == 10, "a date not YYYY-MM-DD");
    tdl::store::ocrfill::ContractFields gathered;
    tdl::store::ocrfill::merge_contract_fields(gathered, contract);
    text_ok(tdl::store::ocrfill::contract_note(gathered.startDate, gathered.endDate), "a contract note");
}

void tensor_road(std::string_view in) {
    if (in.size() < 6) return;
    auto byte = [&](size_t i) { return static_cast<uint8_t>(in[i]); };
    const uint32_t hm = 1 + byte(0) % 48, wm = 1 + byte(1) % 48;
    const uint32_t W = 1 + (byte(2) | byte(3) << 8) % 640, H = 1 + (byte(4) | byte(5) << 8) % 640;
    std::vector<float> map;
    for (size_t i = 6; i < in.size(); ++i) map.push_back(byte(i) / 255.0f);
    auto boxes = post::reading_order(post::detection_boxes(map.data(), map.size(), hm, wm, W, H));
    lo::RgbImage img;
    img.width = std::min<uint32_t>(W, 96);
    img.height = std::min<uint32_t>(H, 96);
    img.rgb.assign(size_t(img.width) * img.height * 3, 128);
    for (const auto& b : boxes) {
        VORLA_FUZZ_EXPECT(b.x1 <= b.x2 && b.y1 <= b.y2, "a box turned inside out");
        VORLA_FUZZ_EXPECT(b.x2 < W && b.y2 < H, "a box outside its page");
        // The engine's crop of the box, on a page no larger than the picture here.
        uint32_t x = std::min(b.x1, img.width), y = std::min(b.y1, img.height);
        uint32_t w = std::min(b.x2 - b.x1 + 1, img.width - x), h = std::min(b.y2 - b.y1 + 1, img.height - y);
        if (w == 0 || h == 0) continue;
        auto piece = post::crop(img, x, y, w, h);
        VORLA_FUZZ_EXPECT(piece.rgb.size() == size_t(w) * h * 3, "a crop of another size");
        uint32_t T = post::recognition_width(w, h);
        VORLA_FUZZ_EXPECT(T >= 8 && T <= 3200, "a recognition width out of range");
    }
    static const std::vector<std::string> dict = post::parse_dictionary("中\n标\n工\n期\n1\n8\n0\n天\n");
    const size_t classes = dict.size() + 1;
    auto d = post::ctc_decode(map.data(), map.size() / classes, classes, dict);
    text_ok(d.text, "a decoded line is not UTF-8");
    VORLA_FUZZ_EXPECT(d.score >= 0 && d.score <= 1, "a decoded score outside 0..1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view rest = vorla_fuzz::as_text(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0: vision_road(rest); break;
        case 1: items_road(rest); break;
        default: tensor_road(rest); break;
    }
    return 0;
}
