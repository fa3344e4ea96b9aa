// The installed faces the page preview measures with: Windows names on the
// Debian faces, the face inside a collection, and the Latin faces with Word's widths.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "json/json_write.hpp"
#include "store/typeset/system_fonts.hpp"

namespace ts = telka_desktop_lib::store::typeset;

namespace preview_fonts {

// If two fonts share a name, the later one in the list wins. The tests index the result with
// operator[], which inserts an empty entry for an absent name, so they assert count() first.
std::map<std::string, ts::FoundFont> by_name(const ts::SystemFonts& r) {
    std::map<std::string, ts::FoundFont> by;
    for (const auto& f : r.fonts) by[f.name] = f;
    return by;
}

bool have(const char* p) { return std::filesystem::exists(p); }

}  // namespace preview_fonts

TEST(PreviewFonts, AliasFacesCarryTheirIndexInsideACollection) {
    if (!preview_fonts::have("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc")) GTEST_SKIP() << "wqy-zenhei missing";
    auto by = preview_fonts::by_name(ts::list_fonts_in({"/usr/share/fonts"}, true));
    ASSERT_TRUE(by.count("SimHei"));
    EXPECT_NE(by["SimHei"].path.find("wqy-zenhei.ttc"), std::string::npos);
    // The path alone would not tell the faces of a .ttc apart, since they share one file. The
    // index picks one, counted from 0, so 1 is the second face.
    EXPECT_EQ(by["SimHei"].faceIndex, 1u);  // WenQuanYi Zen Hei Mono
    ASSERT_TRUE(by.count("SimSun"));
    EXPECT_NE(by["SimSun"].path.find("uming.ttc"), std::string::npos);
    EXPECT_EQ(by["SimSun"].faceIndex, 0u);
}

TEST(PreviewFonts, LatinNamesTakeMetricCompatibleFaces) {
    if (!preview_fonts::have("/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf") ||
        !preview_fonts::have("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"))
        GTEST_SKIP() << "metric-compatible Latin fonts missing";
    auto by = preview_fonts::by_name(ts::list_fonts_in({"/usr/share/fonts"}, true));
    struct Row {
        const char* name;
        const char* file;
    };
    // Each row pairs a requested name with a piece of the expected file name. The piece stops
    // before the extension and is searched for anywhere in the path, so the folder does not
    // matter.
    for (const Row& r : {Row{"Calibri", "Carlito-Regular"}, Row{"Cambria", "Caladea-Regular"},
                         Row{"Arial", "LiberationSans-Regular"}, Row{"Times New Roman", "LiberationSerif-Regular"},
                         Row{"Courier New", "LiberationMono-Regular"}}) {
        ASSERT_TRUE(by.count(r.name)) << r.name;
        EXPECT_NE(by[r.name].path.find(r.file), std::string::npos) << r.name << " -> " << by[r.name].path;
        EXPECT_EQ(by[r.name].faceIndex, 0u);
    }
}

TEST(PreviewFonts, AnswerWritesTheFaceIndexOnlyInsideACollection) {
    // Filled in by hand, so this test needs no installed fonts.
    ts::SystemFonts r;
    r.fonts.push_back({"SimHei", "/f/wqy-zenhei.ttc", {"黑体", "Hei \"A\""}, "cjk", 1});
    // Index 0 leaves the faceIndex key out, so a reader of the answer must take an absent key as
    // 0. The empty alias list is still written, as [].
    r.fonts.push_back({"Arial", "/f/LiberationSans-Regular.ttf", {}, "latin", 0});
    r.dirs = {"/f"};
    r.missing = {"仿宋"};
    r.hasCjk = true;
    // Comparing the whole text also pins the order of the keys.
    EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(r),
              "{\"fonts\":[{\"name\":\"SimHei\",\"path\":\"/f/wqy-zenhei.ttc\",\"aliases\":[\"黑体\",\"Hei \\\"A\\\"\"],"
              "\"fallback\":\"cjk\",\"faceIndex\":1},{\"name\":\"Arial\",\"path\":\"/f/LiberationSans-Regular.ttf\","
              "\"aliases\":[],\"fallback\":\"latin\"}],\"dirs\":[\"/f\"],\"missing\":[\"仿宋\"],\"hasCjk\":true}");
    // Nothing found still gives all four keys, with empty arrays instead of null.
    EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(ts::SystemFonts{}),
              "{\"fonts\":[],\"dirs\":[],\"missing\":[],\"hasCjk\":false}");
}
