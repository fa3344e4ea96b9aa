// Readers of stored and model JSON for parse results and facts, and the
// result writers of the parse records.
#include <gtest/gtest.h>

#include "store/records/key_facts.hpp"
#include "ipc/parse_writers.hpp"
#include "store/records/facts_json.hpp"
#include "store/records/parse_raw.hpp"

using namespace telka_desktop_lib;
namespace pjson = telka_desktop_lib::ipc::json;

TEST(StoredKeyFacts, ReadingRules) {
    EXPECT_FALSE(store::tender::parse_key_facts("").ok());
    EXPECT_FALSE(store::tender::parse_key_facts("  ").ok());
    auto empty = store::tender::parse_key_facts("{}");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->facts.empty());
    EXPECT_TRUE(store::tender::parse_key_facts("[]").ok());
    EXPECT_FALSE(store::tender::parse_key_facts(R"({"facts":null})").ok());
    auto one = store::tender::parse_key_facts(R"({"facts":[{"key":"openTime","anchor":4294967295,"extra":1}]})");
    ASSERT_TRUE(one.ok()) << one.error();
    EXPECT_EQ(one->facts[0].anchor, std::optional<uint32_t>(4294967295u));
    EXPECT_EQ(one->facts[0].other_value, "");
    auto big = store::tender::parse_key_facts(R"({"facts":[{"anchor":4294967296}]})");
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error().rfind("invalid value: integer `4294967296`, expected u32", 0), 0u) << big.error();
    auto frac = store::tender::parse_key_facts(R"({"facts":[{"anchor":7.0}]})");
    ASSERT_FALSE(frac.ok());
    EXPECT_NE(frac.error().find("expected u32"), std::string::npos);
    auto text = store::tender::parse_key_facts(R"({"facts":[{"value":12}]})");
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().rfind("invalid type: integer `12`, expected a string at line 1 column", 0), 0u) << text.error();
    EXPECT_FALSE(store::tender::parse_key_facts(R"({"facts":[],"facts":[]})").ok());
    auto arr = store::tender::parse_key_facts(R"([[["k","标签","值"]]])");
    ASSERT_TRUE(arr.ok()) << arr.error();
    EXPECT_EQ(arr->facts[0].value, "值");
    EXPECT_FALSE(store::tender::parse_key_facts("{} x").ok());
}

TEST(ModelRecords, RawItemsAndFactProposals) {
    pjson::Reader r(R"([{"title":"资格要求","sourcePage":12,"score":null,"weight":0},["a","b",5],{}])");
    auto items = store::parse::parse_raw_items(r);
    ASSERT_TRUE(items.ok()) << items.error();
    ASSERT_EQ(items->size(), 3u);
    EXPECT_EQ((*items)[0].title, "资格要求");
    EXPECT_EQ((*items)[0].source_page, 12);
    EXPECT_TRUE((*items)[0].content.is_null());
    EXPECT_FALSE((*items)[0].score.has_value());
    EXPECT_EQ((*items)[0].weight, nlohmann::json(0));
    EXPECT_EQ((*items)[1].source_page, 5);
    pjson::Reader seven(R"([[1,2,3,4,5,6,7]])");
    auto too_long = store::parse::parse_raw_items(seven);
    ASSERT_FALSE(too_long.ok());
    EXPECT_EQ(too_long.error().rfind("trailing characters", 0), 0u) << too_long.error();
    pjson::Reader null_list("null");
    auto nl = store::parse::parse_raw_items(null_list);
    ASSERT_FALSE(nl.ok());
    EXPECT_EQ(nl.error().rfind("invalid type: null, expected a sequence", 0), 0u) << nl.error();

    pjson::Reader raw(R"([{"key":"name","value":"某工程"},{"value":12}])");
    auto facts = store::facts::parse_raw_fact_items(raw);
    ASSERT_FALSE(facts.ok());
    EXPECT_NE(facts.error().find("expected a string"), std::string::npos);
    pjson::Reader items_only(R"([{"key":"scale","value":"2 万㎡"}])");
    auto fi = store::facts::parse_fact_items(items_only);
    ASSERT_TRUE(fi.ok());
    EXPECT_EQ((*fi)[0].label, "");
    pjson::Reader missing_key(R"([{"value":"x"}])");
    EXPECT_FALSE(store::facts::parse_fact_items(missing_key).ok());
}

TEST(ResultWriters, ParseMembers) {
    ipc::json::Writer w;
    w.begin_object();
    ipc::write_score_norm(w, store::parse::parse_score_text("待定"));
    store::rules::KeyFacts kf;
    ipc::write_parse_facts_field(w, kf);
    ipc::write_parse_items_field(w, {});
    w.end_object();
    EXPECT_EQ(w.text(),
              R"({"scoreNorm":{"min":null,"max":null,"unit":"","display":"待人工核（原文：待定）","needsReview":true,"raw":"待定"},"facts":{"facts":[]},"items":[]})");
    EXPECT_EQ(ipc::write_parse_results({}), "[]");
}
