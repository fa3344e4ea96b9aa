/*
 * Tests the helpers that pick, look up, label and convert items for their callers, each on small
 * literal inputs. The structs below carry just the fields the helpers read, since the helpers
 * accept the caller's own record types. Most tests are independent value checks; the last one
 * starts real asynchronous workers that share a counter.
 */
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

#include "util/iter.hpp"

using namespace telka_desktop_lib;
using nlohmann::json;

namespace {
struct PR { std::string category, title, content; };
struct Item { uint32_t id; std::string title; };
struct Planned { std::string title; double pages; };
struct Chapter { std::string title; };
}  // namespace

TEST(Iter, CollectByExactCategory) {
    // Neither case nor a trailing space is forgiven, so "Basic" and "basic " land in no list.
    std::vector<PR> rs = {{"basic", "a", "1"}, {"Basic", "b", "2"}, {"basic ", "c", "3"}, {"invalid", "d", "4"},
                          {"basic", "e", "5"}};
    EXPECT_EQ(iter::collect_basic_items(rs), (std::vector<iter::BriefEntry>{{"a", "1"}, {"e", "5"}}));
    EXPECT_EQ(iter::collect_invalid_items(rs), (std::vector<iter::BriefEntry>{{"d", "4"}}));
    EXPECT_TRUE(iter::collect_basic_items(std::vector<PR>{}).empty());
    EXPECT_EQ(iter::collect_source_entries({"x", "y"}), (std::vector<iter::BriefEntry>{{"x", ""}, {"y", ""}}));
}

TEST(Iter, RecordsById) {
    std::vector<Item> items = {{3, "three"}, {7, "seven"}};
    // The result follows the order of the ids, not of the items, and a repeated id gives its
    // record again. An id with no record is left out rather than returned as null.
    auto got = iter::records_by_id(std::vector<uint32_t>{7, 3, 7}, items);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]->title, "seven");
    EXPECT_EQ(got[1]->title, "three");
    // The results point into the vector passed in, so it must outlive them and not reallocate.
    EXPECT_EQ(got[2], &items[1]);
    EXPECT_TRUE(iter::records_by_id(std::vector<uint32_t>{9}, items).empty());
}

TEST(Iter, PageLabelsRoundTiesToEven) {
    // Ties go to the even neighbour: 2.5 gives 2 while 3.5 gives 4.
    std::vector<Planned> ps = {{"总体方案", 12.4}, {"a", 2.5}, {"b", 3.5}, {"c", 0.49}};
    EXPECT_EQ(iter::collect_page_labels(ps),
              (std::vector<std::string>{"总体方案（约 12 页）", "a（约 2 页）", "b（约 4 页）", "c（约 0 页）"}));
}

TEST(Iter, JsonIdValue) {
    // Strings may have outer spaces, several # marks and one plus sign; the rest must be digits
    // that fit 32 bits. A JSON float is refused even when whole, as 12.0 is.
    for (auto [v, want] : std::vector<std::pair<json, std::optional<uint32_t>>>{
             {json(12), 12u}, {json("#12"), 12u}, {json(" ##12 "), 12u}, {json("+12"), 12u},
             {json("4294967295"), 4294967295u}, {json("-12"), std::nullopt}, {json("12a"), std::nullopt},
             {json("#"), std::nullopt}, {json("+"), std::nullopt}, {json(""), std::nullopt},
             {json::parse("12.5"), std::nullopt}, {json::parse("12.0"), std::nullopt}, {json(-1), std::nullopt},
             {json(4294967296LL), std::nullopt}, {json("99999999999999999999999"), std::nullopt},
             {json(nullptr), std::nullopt}, {json(true), std::nullopt}, {json::array({1}), std::nullopt},
             {json::object(), std::nullopt}, {json("+-1"), std::nullopt}})
        EXPECT_EQ(iter::json_id_value(v), want) << v.dump();
}

TEST(Iter, FindTitleOccurrence) {
    std::vector<Chapter> cs = {{"A"}, {"B"}, {"A"}};
    // The occurrence number counts from zero over the whole list, so 1 means the second A, at
    // index 2.
    EXPECT_EQ(iter::find_title_occurrence(cs, 0, {"A", 1}), 2u);
    EXPECT_EQ(iter::find_title_occurrence(cs, 0, {"A", 0}), 0u);
    EXPECT_EQ(iter::find_title_occurrence(cs, 1, {"A", 0}), std::nullopt);  // the first A lies before the start
    EXPECT_EQ(iter::find_title_occurrence(cs, 0, {"A", 2}), std::nullopt);
    EXPECT_EQ(iter::find_title_occurrence(cs, 3, {"A", 1}), std::nullopt);
    EXPECT_EQ(iter::find_title_occurrence(cs, 99, {"A", 1}), std::nullopt);  // out of range: none, not a fault
}

TEST(Iter, HalfwidthChars) {
    EXPECT_EQ(iter::halfwidth_text("（１２）。"), "(12).");
    EXPECT_EQ(iter::halfwidth_text("a b\u3000c"), "abc");
    EXPECT_EQ(iter::halfwidth_text("“引”—‘号’「x」『y』、"), "\"引\"-'号'\"x\"'y',");
    iter::HalfwidthChars it("Ａ ");
    EXPECT_EQ(iter::next_halfwidth_char(it), U'A');
    // The trailing space is skipped, not returned, so the iterator ends right after the A.
    EXPECT_EQ(iter::next_halfwidth_char(it), std::nullopt);
}

TEST(Iter, SpawnUnitWorkers) {
    struct Params { int base; };
    auto shared = std::make_shared<std::atomic<int>>(0);
    auto handles = iter::spawn_unit_workers(3, Params{10}, shared, [](Params p, std::shared_ptr<std::atomic<int>> s) {
        // The task captures its arguments by value, so it does not depend on the worker function's
        // own parameters still existing.
        return std::async(std::launch::async, [p, s] { return p.base + ++*s; });
    });
    ASSERT_EQ(handles.size(), 3u);
    int sum = 0;
    for (auto& h : handles) sum += h.get();
    // The increments return 1, 2 and 3 in some order, so the sum is 36 however the threads are
    // scheduled.
    EXPECT_EQ(sum, 10 * 3 + 1 + 2 + 3);
    EXPECT_EQ(shared->load(), 3);
}
