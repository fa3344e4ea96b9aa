// Outside bytes become valid UTF-8 where texts are made from them; the JSON
// reader keeps member order when asked for an ordered document.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "json/json_read.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib;

namespace outside_text_test {

struct TextCase {
    const char* what;
    std::string bytes;
    std::string want;
};

TEST(OutsideText, DecodesGbkAndReplacesWhatCannotBeRead) {
    const std::string gbk_gateway = "\xcd\xf8\xb9\xd8\xb4\xed\xce\xf3";  // 网关错误 in GBK
    const std::vector<TextCase> cases{
        {"plain ASCII", "Bad Gateway", "Bad Gateway"},
        {"valid UTF-8 kept", "网关错误", "网关错误"},
        {"GBK without a declaration", gbk_gateway, "网关错误"},
        {"GBK declared in a meta tag", "<meta charset=\"gbk\">" + gbk_gateway, "<meta charset=\"gbk\">网关错误"},
        {"GB2312 declared in a header-like text", "charset=GB2312 " + gbk_gateway, "charset=GB2312 网关错误"},
        {"a raw 0xFF byte", "a\xff" "b", "a\xEF\xBF\xBD" "b"},
        {"a lone lead byte at the end", "ab\xe4", "ab\xEF\xBF\xBD"},
        {"bytes that are neither UTF-8 nor GBK", "\xff\xfe", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string got = util::outside_text(c.bytes);
        EXPECT_TRUE(util::utf8_valid(got));
        EXPECT_EQ(got, c.want);
        // Whatever it holds, the text can be written as JSON.
        EXPECT_NO_THROW((void)nlohmann::json(got).dump());
    }
}

TEST(OutsideText, LossyKeepsValidTextAndReplacesEachBadByte) {
    EXPECT_EQ(util::utf8_lossy("招标\xff\xfe"), "招标\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(util::utf8_lossy("\xEF\xBF\xBD"), "\xEF\xBF\xBD");
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_TRUE(util::utf8_valid(util::utf8_lossy(all)));
    EXPECT_TRUE(util::utf8_valid(util::outside_text(all)));
    // A declared GBK page with a byte GBK cannot read is still read as GBK, the byte replaced.
    std::string page = util::outside_text("<meta charset=gbk>\xcd\xf8\xb9\xd8\xff");
    EXPECT_TRUE(util::utf8_valid(page));
    EXPECT_EQ(page.rfind("<meta charset=gbk>网关", 0), 0u) << page;
}

TEST(OrderedRead, KeepsTheMembersInTextOrder) {
    ipc::json::Reader r(R"({"zeta":1,"alpha":{"y":2,"b":3},"mid":[{"k2":1,"k1":2}]})");
    nlohmann::ordered_json doc;
    ASSERT_TRUE(ipc::json::read_value(r, doc).ok());
    std::vector<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_EQ(doc.dump(), R"({"zeta":1,"alpha":{"y":2,"b":3},"mid":[{"k2":1,"k1":2}]})");
}

}  // namespace outside_text_test
