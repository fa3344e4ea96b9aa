// The layout settings through their commands on a real database: defaults,
// reading hand-written rows, bounding on save, refusals that write nothing,
// and the presets.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "store/database/mod.hpp"
#include "store/doclayout/layout.hpp"
#include "store/records/setting.hpp"
#include "support/command_env.hpp"

namespace word_layout_test {

namespace dl = telka_desktop_lib::doclayout;
namespace setting = telka_desktop_lib::store::setting;
using nlohmann::json;

class LayoutCmds : public ::testing::Test {
protected:
    void SetUp() override { env_ = std::make_unique<vorla_test::CommandEnv>(); }
    json get() {
        auto o = env_->call("doc_layout_get");
        EXPECT_TRUE(o.ok) << o.body;
        return json::parse(o.body);
    }
    void put_row(const std::string& key, const std::string& value) {
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok()) << g.error();
        ASSERT_TRUE(setting::set(**g, key, value, false).ok());
    }
    std::map<std::string, std::string> word_rows() {
        std::map<std::string, std::string> out;
        auto g = env_->db().conn();
        EXPECT_TRUE(g.ok());
        for (auto k : dl::setting_keys()) {
            auto v = setting::get(**g, k);
            if (v.ok() && v.value()) out[std::string(k)] = **v;
        }
        return out;
    }
    json defaults() { return json::parse(dl::layout_json(dl::default_layout())); }
    std::unique_ptr<vorla_test::CommandEnv> env_;
};

TEST_F(LayoutCmds, NoRowsGiveTheDefaults) {
    json j = get();
    EXPECT_EQ(j, defaults());
    // Keys in field order, 32-bit floats in their short form.
    auto o = env_->call("doc_layout_get");
    EXPECT_EQ(o.body.rfind(R"({"bodyFontPt":10.5,"bodyFontCn":"仿宋","headingFontCn":"黑体",)", 0), 0u) << o.body;
    EXPECT_NE(o.body.find(R"("marginTopMm":25.4,)"), std::string::npos) << o.body;
    EXPECT_EQ(j["tocLevels"], 2);
    EXPECT_EQ(j["footerText"], "第 {page} 页  共 {total} 页");
}

TEST_F(LayoutCmds, StoredTextsAreReadOneByOne) {
    struct Case {
        const char* key;
        const char* stored;
        const char* field;
        json expect;
    } cases[] = {
        {"word.bodyFontPt", " 12 ", "bodyFontPt", 12},
        {"word.bodyFontPt", "abc", "bodyFontPt", 10.5},
        {"word.bodyFontPt", "100", "bodyFontPt", 36},
        {"word.bodyFontPt", "inf", "bodyFontPt", 10.5},
        {"word.bodyFontPt", "NaN", "bodyFontPt", 10.5},
        {"word.tocLevels", "3.0", "tocLevels", 2},
        {"word.tocLevels", "0", "tocLevels", 1},
        {"word.tocLevels", "9", "tocLevels", 5},
        {"word.tocLevels", "+3", "tocLevels", 3},
        {"word.tocLevels", "256", "tocLevels", 2},
        {"word.tocLevels", "-1", "tocLevels", 2},
        {"word.headingNumbering", "TRUE", "headingNumbering", true},
        {"word.headingNumbering", " 1 ", "headingNumbering", true},
        {"word.headingNumbering", "yes", "headingNumbering", false},
        {"word.toc", "no", "toc", false},
        {"word.toc", "", "toc", false},
        {"word.bodyFontCn", "   ", "bodyFontCn", "仿宋"},
        {"word.bodyFontCn", "Sim\"Sun", "bodyFontCn", "仿宋"},
        {"word.bodyFontCn", "\u3000黑体 ", "bodyFontCn", "黑体"},
        {"word.footerText", "", "footerText", ""},
        {"word.footerText", "<b>第 {page} 页</b>", "footerText", "b第 {page} 页/b"},
        {"word.lineSpacing", "0.5", "lineSpacing", 1},
        {"word.marginLeftMm", "1e2", "marginLeftMm", 60},
    };
    for (const auto& c : cases) {
        put_row(c.key, c.stored);
        json j = get();
        EXPECT_EQ(j[c.field], c.expect) << c.key << " = \"" << c.stored << "\"";
        // Every other field keeps its default.
        json rest = j, base = defaults();
        rest.erase(c.field);
        base.erase(c.field);
        EXPECT_EQ(rest, base) << c.key;
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE((*g)->exec("DELETE FROM setting WHERE key LIKE 'word.%'").ok());
    }
    // A 70-character name keeps its first 64 characters.
    std::string long_name;
    for (int i = 0; i < 70; ++i) long_name += "宋";
    put_row("word.headingFontCn", long_name);
    EXPECT_EQ(get()["headingFontCn"].get<std::string>().size(), 64u * 3);
}

TEST_F(LayoutCmds, SaveBoundsAndStoresShortTexts) {
    json l = defaults();
    l["bodyFontPt"] = 25.4;
    l["lineSpacing"] = 1.75;
    l["marginTopMm"] = 100;
    l["tocLevels"] = 0;
    l["extraKey"] = "ignored";
    auto o = env_->call("doc_layout_set", json{{"layout", l}});
    ASSERT_TRUE(o.ok) << o.body;
    EXPECT_EQ(o.body, "null");
    auto rows = word_rows();
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows["word.bodyFontPt"], "25.4");
    EXPECT_EQ(rows["word.lineSpacing"], "1.75");
    EXPECT_EQ(rows["word.marginTopMm"], "60");
    EXPECT_EQ(rows["word.tocLevels"], "1");
    EXPECT_EQ(rows["word.toc"], "1");
    EXPECT_EQ(rows["word.headingNumbering"], "0");
    EXPECT_EQ(rows["word.firstLineIndentChars"], "2");
    l["bodyFontPt"] = 1e39;  // infinite as a 32-bit float
    ASSERT_TRUE(env_->call("doc_layout_set", json{{"layout", l}}).ok);
    EXPECT_EQ(word_rows()["word.bodyFontPt"], "10.5");
}

TEST_F(LayoutCmds, MalformedLayoutsAreRefusedBeforeWriting) {
    std::string base = dl::layout_json(dl::default_layout());
    auto with = [&](const std::string& key, const std::string& value) {
        json j = json::parse(base);
        std::string text = j.dump();
        // Replace one member's value in the text, keeping everything else.
        auto at = text.find("\"" + key + "\":");
        EXPECT_NE(at, std::string::npos);
        auto from = at + key.size() + 3;
        auto to = text.find_first_of(",}", from);
        if (j[key].is_string()) to = text.find('"', from + 1) + 1;
        return text.substr(0, from) + value + text.substr(to);
    };
    struct Case {
        std::string layout;
        const char* fault;
    } cases[] = {
        {with("tocLevels", "300"), "u8"},
        {with("tocLevels", "3.0"), "3"},
        {with("bodyFontPt", "\"12\""), "string"},
        {with("toc", "1"), "integer"},
        {with("bodyFontCn", "null"), "null"},
        {base.substr(0, base.size() - 1) + ",\"toc\":false}", "duplicate field `toc`"},
    };
    for (const auto& c : cases) {
        auto o = env_->call("doc_layout_set", "{\"layout\":" + c.layout + "}");
        ASSERT_FALSE(o.ok) << c.layout;
        EXPECT_EQ(o.body.rfind("invalid args `layout` for command `doc_layout_set`", 0), 0u) << o.body;
        EXPECT_NE(o.body.find(c.fault), std::string::npos) << o.body;
    }
    json nofooter = json::parse(base);
    nofooter.erase("footerText");
    auto o = env_->call("doc_layout_set", json{{"layout", nofooter}});
    ASSERT_FALSE(o.ok);
    EXPECT_NE(o.body.find("missing field `footerText`"), std::string::npos) << o.body;
    EXPECT_TRUE(word_rows().empty());
}

TEST_F(LayoutCmds, PresetsAndFontLists) {
    auto o = env_->call("doc_layout_options");
    ASSERT_TRUE(o.ok) << o.body;
    json opts = json::parse(o.body);
    ASSERT_EQ(opts["presets"].size(), 4u);
    EXPECT_EQ(opts["presets"][0]["key"], "default");
    EXPECT_EQ(opts["presets"][0]["layout"], get());
    EXPECT_EQ(opts["fontsCn"].size(), 8u);
    EXPECT_EQ(opts["fontsCn"][1], "仿宋_GB2312");
    EXPECT_EQ(opts["fontsEn"], json({"Times New Roman", "Arial", "Calibri", "Cambria", "Georgia"}));
    json gongwen = opts["presets"][2];
    ASSERT_EQ(gongwen["key"], "gongwen");
    ASSERT_TRUE(env_->call("doc_layout_set", json{{"layout", gongwen["layout"]}}).ok);
    auto rows = word_rows();
    EXPECT_EQ(rows["word.bodyFontPt"], "16");
    EXPECT_EQ(rows["word.bodyFontCn"], "仿宋_GB2312");
    EXPECT_EQ(rows["word.lineSpacing"], "1.75");
    EXPECT_EQ(rows["word.marginTopMm"], "37");
    EXPECT_EQ(rows["word.marginRightMm"], "26");
    EXPECT_EQ(rows["word.marginBottomMm"], "35");
    EXPECT_EQ(rows["word.marginLeftMm"], "28");
    EXPECT_EQ(get(), gongwen["layout"]);
    // The presets do not follow the stored layout.
    EXPECT_EQ(env_->call("doc_layout_options").body, o.body);
}

}  // namespace word_layout_test
