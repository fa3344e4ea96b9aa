/*
 * Checks that typeset_notes turns a TypesetReport into lines in a fixed order, by filling a report
 * from a table of cases and comparing the result piece by piece.
 */
#include <gtest/gtest.h>

#include "store/typeset/typeset.hpp"

namespace {

namespace tsn = telka_desktop_lib::store::typeset;
namespace fe = telka_desktop_lib::store::ofd::fontembed;

struct NotesCase {
    const char* name;
    uint64_t missing;
    std::vector<std::string> reader;
    std::vector<fe::FontOutcome> fonts;
    size_t want_size;
    const char* want_first;  // nullptr: no notes
};

// Missing characters first, the reader's lines unchanged, then one line per
// reason of the fonts left unembedded; embedded fonts give no line.
TEST(TypesetNotes, OrderAndContent) {
    const std::vector<NotesCase> cases = {
        {"nothing", 0, {}, {{"宋体", "", true}}, 0, nullptr},
        {"missing only", 4, {}, {}, 1, "内置排版：本机没有字体能显示其中 4 个字，这些字没有画出来"},
        {"reader first when no missing", 0, {"嵌套表格（按文字排）：2 处"}, {}, 1, "嵌套表格（按文字排）：2 处"},
        {"all three", 1, {"嵌套表格（按文字排）：2 处", "图片格式不支持：1 处"}, {{"楷体", "版权限制", false}}, 4,
         "内置排版：本机没有字体能显示其中 1 个字，这些字没有画出来"},
    };
    for (const auto& c : cases) {
        tsn::TypesetReport r;
        r.missing_glyphs = c.missing;
        r.notes = c.reader;
        r.unembedded = c.fonts;
        auto got = tsn::typeset_notes(r);
        // Has to be fatal: the checks below index got, and front() on an empty vector is
        // undefined. For "all three" the size is 1 missing-glyph line + 2 reader lines + 1 font
        // line = 4.
        ASSERT_EQ(got.size(), c.want_size) << c.name;
        if (c.want_first) {
            EXPECT_EQ(got.front(), c.want_first) << c.name;
        }
        // The missing-glyph line, when present, shifts the reader's lines to start at index 1.
        size_t at = c.missing > 0 ? 1 : 0;
        for (size_t i = 0; i < c.reader.size(); ++i) EXPECT_EQ(got[at + i], c.reader[i]) << c.name;
        auto tail = fe::unembedded_notes(c.fonts);
        for (size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(got[at + c.reader.size() + i], tail[i]) << c.name;
    }
}

}  // namespace
