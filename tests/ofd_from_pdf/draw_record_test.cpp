// The drawing records PDF to OFD copies send their parent: what a copy writes
// down plays into the writer as the calls themselves would, and a stream that
// cannot be trusted is refused rather than played in part.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "store/ofd/draw_record.hpp"

namespace {

namespace dr = telka_desktop_lib::store::ofd::draw_record;
namespace w = telka_desktop_lib::store::ofd::write;

w::PathDraw a_path() {
    w::PathDraw p;
    p.stroke = std::make_pair(w::Rgb{10, 20, 30}, 0.35);
    p.clip = std::array<double, 4>{1, 2, 150.5, 200.25};
    p.elements = {w::MoveTo{10, 10}, w::LineTo{100.125, 10}, w::CubicTo{1, 2, 3, 4, 5, 6}, w::Close{}};
    p.dash = {2, 1};
    p.fill = true;
    p.fill_color = {200, 100, 50};
    p.even_odd = true;
    p.alpha = 128;
    p.cap = 1;
    p.join = 2;
    return p;
}

w::TextRun a_run() {
    w::TextRun t;
    t.stroke = 0.1;
    t.family = "宋体";
    t.bold = true;
    t.chars = {U'投', U'标', U' ', U'书'};
    t.positions = {{10, 20}, {14.2, 20}, {18.4, 20}, {22.6, 20}};
    t.size = 4.2333;
    t.angle = 90;
    t.color = {1, 2, 3};
    t.alpha = 200;
    return t;
}

// The same calls made on a writer directly and through records give the same pages.
TEST(DrawRecord, RecordsPlayAsTheCallsThemselves) {
    w::OfdWriter direct = w::new_writer("t"), played = w::new_writer("t");
    w::ImageDraw img;
    img.bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');
    img.ext = "png";
    img.matrix = {10, 0, 0, 20, 5, 6};
    img.alpha = 77;
    w::LinkRegion to_web{1, 2, 30, 4, w::UriTarget{"https://example.com/bid"}};
    w::LinkRegion to_page{5, 6, 70, 8, w::PageTarget{1, 12.5, 30.25}};

    w::begin_page(direct, 210, 297);
    w::add_path(direct, a_path());
    w::add_text(direct, a_run());
    w::add_image(direct, img);
    direct.current->links.push_back(to_web);
    w::begin_page(direct, 297, 210);
    w::add_image(direct, img);  // the same picture again: one resource
    direct.current->links.push_back(to_page);

    dr::Recorder rec;
    rec.begin_page(210, 297);
    rec.path(a_path());
    rec.text(a_run());
    rec.image(img);
    rec.link(to_web);
    rec.note("第 1 页：1 个渐变 / 底纹对象未转换");
    rec.begin_page(297, 210);
    rec.image(img);
    rec.link(to_page);
    rec.end();

    // Played in pieces, as a pipe hands them over.
    dr::Played out;
    size_t at = 0;
    std::string got;
    for (size_t i = 0; i < rec.bytes.size(); i += 7) {
        got.append(rec.bytes, i, 7);
        ASSERT_TRUE(dr::play(got, at, played, out));
    }
    EXPECT_EQ(at, got.size());
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(out.pages, 2u);
    EXPECT_EQ(out.paths, 1u);
    EXPECT_EQ(out.runs, 1u);
    EXPECT_EQ(out.chars, 3u);  // the space is not counted
    EXPECT_EQ(out.images, 2u);
    EXPECT_EQ(out.links, 2u);
    EXPECT_EQ(out.notes, std::vector<std::string>{"第 1 页：1 个渐变 / 底纹对象未转换"});

    if (direct.current) direct.pages.push_back(*direct.current);
    if (played.current) played.pages.push_back(*played.current);
    ASSERT_EQ(played.pages.size(), direct.pages.size());
    for (size_t i = 0; i < direct.pages.size(); ++i) {
        EXPECT_EQ(played.pages[i].content, direct.pages[i].content) << "page " << i;
        EXPECT_EQ(played.pages[i].links.size(), direct.pages[i].links.size());
    }
    EXPECT_EQ(played.images.size(), 1u);
    EXPECT_EQ(played.next_id, direct.next_id);
    EXPECT_EQ(played.fonts.size(), direct.fonts.size());
}

// A stream that is not what a copy writes is refused; a record cut short waits for more.
TEST(DrawRecord, StreamsThatCannotBeTrustedAreRefused) {
    dr::Recorder page;
    page.begin_page(210, 297);
    dr::Recorder path_first;
    path_first.path(a_path());
    dr::Recorder after_end;
    after_end.begin_page(210, 297);
    after_end.end();
    after_end.note("late");
    auto length = [](uint32_t n, uint8_t kind) {
        std::string s(4, '\0');
        std::memcpy(s.data(), &n, 4);
        return s + static_cast<char>(kind);
    };
    std::string padded = page.bytes;
    padded[0] = static_cast<char>(padded[0] + 1);  // one byte more than its fields
    padded += '\0';
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        size_t at;  // where playing stops
    } cases[] = {
        {"a whole page record", page.bytes, true, page.bytes.size()},
        {"a record cut short", page.bytes.substr(0, page.bytes.size() - 1), true, 0},
        {"a length of nothing", length(0, 1), false, 0},
        {"a length past any record", length(0x7fffffffu, 1), false, 0},
        {"an unknown kind", length(1, 99), false, 0},
        {"a drawing before any page", path_first.bytes, false, 0},
        {"fields that do not fill the record", padded, false, 0},
        {"a record after the end", after_end.bytes, false, after_end.bytes.size() - 4 - 5 - 4},
    };
    for (const auto& c : cases) {
        w::OfdWriter wr = w::new_writer("t");
        dr::Played out;
        size_t at = 0;
        EXPECT_EQ(dr::play(c.bytes, at, wr, out), c.ok) << c.what;
        EXPECT_EQ(at, c.at) << c.what;
    }
}

}  // namespace
