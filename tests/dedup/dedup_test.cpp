// The duplicate-text check: paragraphs and shingles, the self-join against a
// brute-force reference, and the outside sources on a real store.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include <nlohmann/json.hpp>

#include "store/database/mod.hpp"
#include "store/reading/extract.hpp"
#include "store/dedup/dedup.hpp"
#include "store/records/tender.hpp"
#include "support/command_env.hpp"

namespace dedup = telka_desktop_lib::store::dedup;
namespace store = telka_desktop_lib::store;

namespace dedup_test {

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// n distinct CJK ideographs starting at `first`.
std::string ideographs(char32_t first, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        char32_t c = first + i;
        // Builds the three-byte UTF-8 form, so every code point must lie between U+0800 and U+FFFF
        // outside the surrogates. U+4E00 becomes E4 B8 80.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(DedupParagraphs, CutsBlocksRowsAndShortLines) {
    // 19 and 20 characters sit on either side of the minimum length for a paragraph. The marker
    // case relies on it as well: with ★需人工填写 the text has 21 characters, and without it 15, so it
    // is dropped only if the marker is removed before counting.
    const std::string s19 = ideographs(0x4E00, 19), s20 = ideographs(0x4E00, 20);
    struct Case {
        std::string html;
        std::vector<std::string> want;
    } cases[] = {
        {"<p>" + s19 + "</p><p>" + s20 + "</p>", {s20}},
        {"<p>★需人工填写" + ideographs(0x4E00, 15) + "</p>", {}},
        {"<p>" + s20 + "（请确认承诺档位）</p>", {s20 + "（请确认承诺档位）"}},
        // A row: cells apart by U+3000, the trailing one trimmed; too short here.
        {"<table><tr><td>序号</td><td>项目名称</td></tr></table>", {}},
        {"<table><tr><td>" + s20 + "</td><td>乙<br>丙</td></tr></table>", {s20 + "\u3000乙 丙"}},
        {"<p>" + s20 + "<br>" + s20 + "</p>", {s20, s20}},
        // No closing row tag: the row runs to the end as one line.
        {"<tr><td>" + s20 + "</td><p>" + s20 + "</p>", {s20 + "\u3000" + s20}},
        // Upper-case closing tags end nothing.
        {"<p>" + ideographs(0x4E00, 10) + "</P><p>" + ideographs(0x4F00, 10) + "</p>",
         {ideographs(0x4E00, 10) + ideographs(0x4F00, 10)}},
        {"<h2>" + s20 + "</h2>&lt;" + s20, {s20, "<" + s20}},
    };
    for (const auto& c : cases) EXPECT_EQ(dedup::paragraphs(c.html), c.want) << c.html;
    // The anchor ends at the first U+3000, so a table row is found by its first cell. The next
    // case trims leading spaces and cuts at 28 characters.
    EXPECT_EQ(dedup::anchor_of("序号\u3000项目名称"), "序号");
    EXPECT_EQ(dedup::anchor_of("  " + ideographs(0x4E00, 40)), ideographs(0x4E00, 28));
}

TEST(DedupShingles, DropsAsciiSpaceAndMarks) {
    EXPECT_TRUE(dedup::shingles("abc 123 XYZ").empty());
    // A shingle is three neighbouring characters, so four characters give two. They come back
    // sorted, which the set operations on them need.
    auto two = dedup::shingles("甲乙丙丁");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(dedup::shingle_text(two[0]), "乙丙丁");  // ascending by UTF-8 bytes: 乙 U+4E59 < 甲 U+7532
    EXPECT_EQ(dedup::shingle_text(two[1]), "甲乙丙");
    // The comma, the spaces and 2026 are dropped before the windows are cut, so 甲, 乙 and 丙 become
    // neighbours and form one shingle.
    auto one = dedup::shingles("甲，乙 2026 丙");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(dedup::shingle_text(one[0]), "甲乙丙");
    EXPECT_EQ(dedup::shingles("甲乙★需人工填写丙"), dedup::shingles("甲乙丙"));
    // Five equal characters have three windows with the same content, kept once: the result is a
    // set, and its size is what similarity is computed from.
    EXPECT_EQ(dedup::shingles("甲甲甲甲甲").size(), 1u);
    const std::string s120 = ideographs(0x4E00, 120);
    // 120 characters pass unchanged; the 121st is replaced by an ellipsis.
    EXPECT_EQ(dedup::snippet(s120), s120);
    EXPECT_EQ(dedup::snippet(s120 + "乙"), s120 + "…");
    // The key drops ASCII and ideographic spaces and raises letters to upper case, so codes typed
    // differently for the same tender compare equal.
    EXPECT_EQ(dedup::project_key(" zb-2026 a\u3000"), "ZB-2026A");
}

// The plain reference for the join: it compares each set with those after it, so `a` is below `b`
// and a pair appears once. The sets must be sorted and free of duplicates, because
// `std::set_intersection` walks them in order and the sizes enter the union.
std::vector<dedup::SetPair> brute_pairs(const std::vector<dedup::ShingleSet>& sets, std::int64_t k) {
    std::vector<dedup::SetPair> out;
    for (std::uint32_t a = 0; a < sets.size(); ++a)
        for (std::uint32_t b = a + 1; b < sets.size(); ++b) {
            // Two empty sets would have a union of 0, and 0 >= 0 would report them as similar, so
            // empty sets are skipped.
            if (sets[a].empty() || sets[b].empty()) continue;
            std::vector<dedup::Shingle> both;
            std::set_intersection(sets[a].begin(), sets[a].end(), sets[b].begin(), sets[b].end(),
                                  std::back_inserter(both));
            std::uint64_t common = both.size(), uni = sets[a].size() + sets[b].size() - common;
            // The threshold is tested in whole numbers, without division or rounding. With 9
            // shared of 15, 900 >= 60 * 15 holds, while 61 * 15 = 915 does not.
            if (common * 100 >= static_cast<std::uint64_t>(k) * uni) out.push_back({a, b, common, uni});
        }
    return out;
}

TEST(DedupSelfJoin, EqualsBruteForceAtEveryThreshold) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(7);
    std::vector<dedup::ShingleSet> sets;
    for (int i = 0; i < 400; ++i) {
        dedup::ShingleSet s;
        if (i > 0 && rng() % 3 == 0) {
            // Sets drawn independently from 90 values seldom overlap much, so about a third are
            // copies of an earlier set with up to five values removed and up to five added. They
            // supply pairs for the high thresholds.
            s = sets[rng() % sets.size()];  // a near copy of an earlier set
            for (int m = rng() % 6; m > 0 && !s.empty(); --m) s.erase(s.begin() + rng() % s.size());
            for (int m = rng() % 6; m > 0; --m) s.push_back(rng() % 90);
        } else {
            for (int n = 10 + rng() % 40; n > 0; --n) s.push_back(rng() % 90);
        }
        // Copies with additions and fresh draws may both be unsorted or hold repeats, and the join
        // and the reference expect sorted sets without duplicates.
        std::sort(s.begin(), s.end());
        s.erase(std::unique(s.begin(), s.end()), s.end());
        sets.push_back(std::move(s));
    }
    // An empty set at the end has to stay out of every reported pair.
    sets.push_back({});
    for (std::int64_t k : {50, 54, 75, 95}) {
        auto got = dedup::similar_pairs(sets, k);
        auto want = brute_pairs(sets, k);
        auto key = [](const dedup::SetPair& p) { return std::make_tuple(p.a, p.b, p.common, p.uni); };
        std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint64_t, std::uint64_t>> g, w;
        for (auto& p : got) g.insert(key(p));
        for (auto& p : want) w.insert(key(p));
        // `g` would swallow a pair reported twice, so its size is compared with the raw result
        // before the contents are. Turning both results into sets also leaves their order out of
        // the comparison.
        EXPECT_EQ(g.size(), got.size()) << "a pair reported twice at " << k;
        EXPECT_EQ(g, w) << "threshold " << k;
        // Without pairs in the reference, two empty results would agree and prove nothing.
        EXPECT_FALSE(want.empty());
    }
}

TEST(DedupSelfJoin, ExactThresholdAndRounding) {
    // 9 shared of 15 in all: exactly 60 per cent.
    dedup::ShingleSet a{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, b{1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15};
    EXPECT_EQ(dedup::similar_pairs({a, b}, 60).size(), 1u);
    EXPECT_TRUE(dedup::similar_pairs({a, b}, 61).empty());
    // The percentage for display is rounded, unlike the threshold test, so a pair shown at some
    // percentage can still lie just under that threshold.
    EXPECT_EQ(dedup::percent_of(9, 15), 60);
    EXPECT_EQ(dedup::percent_of(67, 200), 34);  // 33.5 rounds up
    EXPECT_EQ(dedup::percent_of(1, 3), 33);
    // Thresholds are held between 50 and 95, negative ones included.
    EXPECT_EQ(dedup::clamp_threshold(30), 50);
    EXPECT_EQ(dedup::clamp_threshold(-5), 50);
    EXPECT_EQ(dedup::clamp_threshold(100), 95);
}

// A store with projects, bids, practice sections, knowledge chunks and materials.
class DedupStore : public ::testing::Test {
protected:
    vorla_test::CommandEnv env;
    // `ASSERT_*` leaves just the function it stands in: a failed statement is reported with its
    // SQL, but the calling test goes on. The connection is held for this call and given back on
    // return, before the next command runs.
    void exec(const std::string& sql) {
        auto g = env.db().conn();
        ASSERT_TRUE(g.ok());
        auto s = g.value().get().exec(sql);
        ASSERT_TRUE(s.ok()) << s.error() << "\n" << sql;
    }
    // The default of 30 characters clears the 20-character minimum, so a call without a length
    // yields a paragraph that counts.
    static std::string para(char32_t first, int n = 30) { return "<p>" + ideographs(first, n) + "</p>"; }
    void bid(int id, int project, const std::string& html, const char* type = "technical") {
        exec("INSERT INTO bid_document (id, project_id, doc_type, content) VALUES (" + std::to_string(id) + ", " +
             std::to_string(project) + ", '" + type + "', '" + html + "')");
    }
    // A failed command is recorded as a test failure and gives a null value, so an error body is
    // not parsed as a report.
    nlohmann::json dedup_call(const std::string& args) {
        auto o = env.call("bid_dedup", args);
        EXPECT_TRUE(o.ok) << o.body;
        return o.ok ? nlohmann::json::parse(o.body) : nlohmann::json();
    }
    void SetUp() override {
        // The projects belong to two companies, and that decides the label: the same tender under
        // another company makes a rival, while other work of the same company is history.
        exec("INSERT INTO company_profile (id, name, credit_code, is_default) VALUES (1, '甲建设有限公司', 'A', 1),"
             " (2, '乙工程有限公司', 'B', 0)");
        exec("INSERT INTO tender_project (id, code, name, company_id) VALUES"
             " (1, 'ZB-2026-01', '市医院设备采购', 1),"
             " (2, ' zb-2026-01', '市医院设备采购（乙）', 2),"   // same tender, other bidder: rival
             " (3, 'ZB-2026-01', '市医院设备采购（二标段）', 1),"  // same bidder: history
             " (4, 'ZB-2025-77', '旧项目', 1)");
    }
};

TEST_F(DedupStore, ReportsPairsInsideTheBidAndItsShape) {
    const std::string a = para(0x4E00), b = para(0x5000);
    bid(10, 1, a + b + a);
    bid(11, 1, b + "<p>短句</p>", "business");
    auto r = dedup_call(R"({"projectId":1})");
    EXPECT_EQ(r["threshold"], 75);
    // Three paragraphs of the technical bid and one of the business bid; 短句 is too short to count.
    EXPECT_EQ(r["paragraphs"], 4);
    EXPECT_TRUE(r["hasBid"]);
    // business (doc 11) comes before technical (doc 10): paragraphs b, a, b, a.
    ASSERT_EQ(r["pairsCount"], 2) << r.dump();
    // Indexes start at 1 and run through both documents. In the order b, a, b, a the equal texts
    // stand at 1 and 3 and at 2 and 4.
    EXPECT_EQ(r["pairs"][0]["indexA"], 1);
    EXPECT_EQ(r["pairs"][0]["indexB"], 3);
    EXPECT_EQ(r["pairs"][1]["indexA"], 2);
    EXPECT_EQ(r["pairs"][1]["indexB"], 4);
    EXPECT_EQ(r["pairs"][0]["similarity"], 100);
    // The raw answer is searched because the parsed `nlohmann::json` object sorts its keys, which
    // would lose the field order being checked.
    const std::string text = env.call("bid_dedup", R"({"projectId":1,"threshold":30})").body;
    EXPECT_LT(text.find("\"paragraphs\""), text.find("\"pairsCount\""));
    EXPECT_LT(text.find("\"hasBid\""), text.find("\"pairs\":"));
    EXPECT_LT(text.find("\"externalTruncated\""), text.find("\"practiceCount\""));
    EXPECT_EQ(dedup_call(R"({"projectId":1,"threshold":30})")["threshold"], 50);
    EXPECT_EQ(dedup_call(R"({"projectId":1,"threshold":99})")["threshold"], 95);
    // The guide's count of pairs inside the bid, taken without building them, agrees.
    {
        auto g = env.db().conn();
        // 30 and 99 lie outside the allowed range, so both functions have to clamp alike to agree.
        // The copies are identical, so the count is 2 at each threshold.
        for (std::int64_t t : {30, 75, 99}) {
            auto full = dedup::check_project(g.value().get(), 1, t, false);
            auto count = dedup::pair_count(g.value().get(), 1, t);
            ASSERT_TRUE(full.ok() && count.ok()) << t;
            EXPECT_EQ(*count, full->pairs_count) << t;
            EXPECT_EQ(*count, 2u) << t;
        }
    }
    // Project 4 has no bid, while project 1 has bids by now. A scan count of 0 shows that outside
    // sources aren't gathered when there is nothing to compare with them.
    auto empty = dedup_call(R"({"projectId":4})");
    EXPECT_FALSE(empty["hasBid"]);
    EXPECT_EQ(empty["paragraphs"], 0);
    EXPECT_EQ(empty["externalScanned"], 0);
}

TEST_F(DedupStore, LabelsRivalsHistoryPracticeKbAndMaterials) {
    const std::string shared = para(0x4E00), tender_echo = para(0x5100);
    // Three paragraphs with separate roles: the first is repeated in several sources, the second
    // also stands in the tender itself, and the third is shared with the general practice document
    // and the knowledge base.
    bid(10, 1, shared + tender_echo + para(0x5300));
    bid(20, 2, shared + tender_echo);                // rival
    bid(30, 3, shared);                              // same bidder: history
    exec("INSERT INTO practice_doc (id, name, company_id, created_at) VALUES (1, '乙公司旧标', 2, ''),"
         " (2, '通用范本', NULL, ''), (3, '本公司旧标', 1, '')");
    // Two of the four sections must not be reported although their text repeats the bid: the one
    // from the bidder's own document, and the one in the category 'other'. The short line after
    // the line break in the first section isn't counted either.
    exec("INSERT INTO practice_section (doc_id, ord, title, category, text) VALUES"
         " (1, 1, '质量保证', 'quality', '" + ideographs(0x4E00, 30) + "\r\n短'),"
         " (2, 1, '进度计划', 'schedule', '" + ideographs(0x5300, 30) + "'),"
         " (3, 1, '本家', 'quality', '" + ideographs(0x4E00, 30) + "'),"
         " (2, 2, '其他', 'other', '" + ideographs(0x4E00, 30) + "')");
    exec("INSERT INTO kb_doc (id, name) VALUES (1, '施工规范.pdf')");
    // The first chunk has 19 characters once its padding is trimmed, so it is too short. The
    // second is split by a space, but U+530A continues directly after the first ten characters, so
    // without the space it equals the bid's third paragraph.
    exec("INSERT INTO kb_chunk (doc_id, content) VALUES (1, '  " + ideographs(0x5300, 19) + "  '),"
         " (1, '" + ideographs(0x5300, 10) + " " + ideographs(0x530A, 20) + "')");
    exec("INSERT INTO material (title, content) VALUES ('类似业绩', '<p>" + ideographs(0x4E00, 30) + "</p>')");
    // The tender's own text carries the second paragraph: a rival repeating it is excused.
    exec("INSERT INTO tender_file (id, project_id, file_name, file_kind, sha256) VALUES (1, 1, 't.pdf', 'tender', 'h')");
    {
        // The block gives the connection back before the command below needs it. The text is
        // cached under the hash 'h', the same as in the file's row.
        auto g = env.db().conn();
        store::extract::ExtractedDoc doc;
        doc.kind = "pdf";
        doc.pages = {{1, ideographs(0x5100, 30), 0}};
        doc.page_count = 1;
        ASSERT_TRUE(store::tender::save_text_cache(g.value().get(), 1, "h", doc).ok());
    }
    auto r = dedup_call(R"({"projectId":1})");
    // A multiset ignores the order of the findings but still notices a source reported twice.
    std::multiset<std::string> labels;
    for (auto& e : r["external"]) labels.insert(e["sourceKind"].get<std::string>() + "|" + e["sourceLabel"].get<std::string>());
    std::multiset<std::string> want{
        "rival|乙工程有限公司（同场投标）·市医院设备采购（乙）·技术标",
        "history|市医院设备采购（二标段）·技术标",
        "practice|做法库·别家企业·《乙公司旧标》质量保证",
        "practice|做法库·通用参考·《通用范本》进度计划",
        "kb|施工规范.pdf",
        "material|类似业绩",
    };
    EXPECT_EQ(labels, want) << r.dump(1);
    // The rival shares two paragraphs with the bid. The one that the tender also contains is
    // excused, which leaves one.
    EXPECT_EQ(r["rivalCount"], 1);
    EXPECT_EQ(r["practiceCount"], 2);
    EXPECT_EQ(r["externalCount"], 6);
    // rival 2 paragraphs, 2 practice lines, 1 history paragraph, 1 kb chunk of 30, 1 material.
    EXPECT_EQ(r["externalScanned"], 7);
    EXPECT_FALSE(r["externalTruncated"]);

    // The export gate's rival-only count agrees with the full check for every
    // project (the excused echo included).
    auto g = env.db().conn();
    // Two ways to the same number have to agree from each project's side, including project 4,
    // which has no bid at all.
    for (std::int64_t pid : {1, 2, 3, 4}) {
        auto full = dedup::check_project(g.value().get(), pid, 75, true);
        auto rivals = dedup::rival_paragraph_count(g.value().get(), pid, 75);
        ASSERT_TRUE(full.ok() && rivals.ok()) << pid;
        EXPECT_EQ(*rivals, full->rival_count) << pid;
        if (pid == 1) EXPECT_EQ(*rivals, 1u);
        if (pid == 4) EXPECT_EQ(*rivals, 0u);
    }
}

TEST_F(DedupStore, SendsThePageAskedForWithCountsOfAll) {
    // Three copies each of five paragraphs: 15 pairs inside; each copy also
    // repeats a knowledge chunk.
    std::string html;
    // The start points are 40 apart and the texts 30 long, so the five paragraphs share no
    // characters. Pairs thus arise just between copies: 3 per paragraph, 15 in total.
    for (int copy = 0; copy < 3; ++copy)
        for (int k = 0; k < 5; ++k) html += para(0x4E00 + 40 * k);
    bid(10, 1, html);
    exec("INSERT INTO kb_doc (id, name) VALUES (1, 'k')");
    for (int k = 0; k < 5; ++k)
        exec("INSERT INTO kb_chunk (doc_id, content) VALUES (1, '" + ideographs(0x4E00 + 40 * k, 30) + "')");
    const auto whole = dedup_call(R"({"projectId":1})");
    ASSERT_EQ(whole["pairsCount"], 15);
    ASSERT_EQ(whole["pairs"].size(), 15u);
    ASSERT_EQ(whole["externalCount"], 15);
    // Each case names the slice of the full list it should return. With 15 pairs, offset 12 and
    // limit 4 leave 3; offset 40 lies past the end and gives none; offset 3 without a limit gives
    // the remaining 12. The two lists are paged independently.
    struct Case {
        const char* args;
        std::size_t pair_from, pairs, ext_from, exts;
    } cases[] = {
        {R"({"projectId":1,"pairsLimit":4})", 0, 4, 0, 15},
        {R"({"projectId":1,"pairsOffset":12,"pairsLimit":4})", 12, 3, 0, 15},
        {R"({"projectId":1,"pairsOffset":40,"pairsLimit":4,"externalLimit":0})", 15, 0, 0, 0},
        {R"({"projectId":1,"externalOffset":5,"externalLimit":5,"pairsLimit":1})", 0, 1, 5, 5},
        {R"({"projectId":1,"pairsOffset":3})", 3, 12, 0, 15},
    };
    for (const auto& k : cases) {
        const auto r = dedup_call(k.args);
        // The counts describe the full result, not the page sent, so a reader of one page still
        // knows how much there is.
        EXPECT_EQ(r["pairsCount"], 15) << k.args;
        EXPECT_EQ(r["externalCount"], 15) << k.args;
        ASSERT_EQ(r["pairs"].size(), k.pairs) << k.args;
        ASSERT_EQ(r["external"].size(), k.exts) << k.args;
        // Comparing with the slice of the full answer also requires the order to be the same from
        // one call to the next.
        for (std::size_t i = 0; i < k.pairs; ++i) EXPECT_EQ(r["pairs"][i], whole["pairs"][k.pair_from + i]) << k.args;
        for (std::size_t i = 0; i < k.exts; ++i)
            EXPECT_EQ(r["external"][i], whole["external"][k.ext_from + i]) << k.args;
    }
    // A negative limit is refused, unlike a threshold out of range, which is clamped.
    EXPECT_FALSE(env.call("bid_dedup", R"({"projectId":1,"pairsLimit":-1})").ok);
}

TEST_F(DedupStore, StopsGatheringAtTheCap) {
    std::string html;
    // Paragraphs of 25 characters clear the minimum, so each counts towards the cap: 4 documents
    // with 400 apiece make 1,600, which is 100 more than the 1,500 that are gathered.
    for (int i = 0; i < 400; ++i) html += para(0x4E00 + 40 * i, 25);
    for (int d = 0; d < 4; ++d) bid(100 + d, 4, html);  // 1,600 paragraphs in another project
    bid(10, 1, para(0x4E00));
    exec("INSERT INTO kb_doc (id, name) VALUES (1, 'k')");
    exec("INSERT INTO kb_chunk (doc_id, content) VALUES (1, '" + ideographs(0x4E00, 30) + "')");
    auto r = dedup_call(R"({"projectId":1})");
    EXPECT_EQ(r["externalScanned"], 1500);
    EXPECT_TRUE(r["externalTruncated"]);
    // The chunk repeats the bid's paragraph and would be found if it were reached. The other bids
    // have used up the cap before the knowledge base is read, and `externalTruncated` tells the
    // reader that the scan was cut short.
    for (auto& e : r["external"]) EXPECT_NE(e["sourceKind"], "kb");
}

TEST_F(DedupStore, FailedSourcesEndTheCheck) {
    bid(10, 1, para(0x4E00));
    for (const char* table : {"kb_chunk", "practice_section", "bid_document"}) {
        // Renaming the table makes its query fail. The check must then fail with the database's
        // message, since a report without that source would look like a bid with fewer repeats.
        exec(std::string("ALTER TABLE ") + table + " RENAME TO moved_away");
        auto o = env.call("bid_dedup", R"({"projectId":1})");
        EXPECT_FALSE(o.ok) << table;
        EXPECT_NE(o.body.find("no such table"), std::string::npos) << o.body;
        // The name is given back before the next round, which uses the same spare name. The checks
        // above are `EXPECT_*`, so this line is reached even when one of them fails.
        exec(std::string("ALTER TABLE moved_away RENAME TO ") + table);
    }
    // With the tables back in place the same call succeeds, so the failures came from the
    // renaming.
    EXPECT_TRUE(env.call("bid_dedup", R"({"projectId":1})").ok);
}

TEST(DedupRivals, SameTenderDecidedByCodeThenName) {
    vorla_test::CommandEnv env;
    auto g = env.db().conn();
    auto& c = g.value().get();
    ASSERT_TRUE(c.exec("INSERT INTO company_profile (id, name, credit_code, is_default) VALUES (1, '甲', 'A', 1), "
                       "(2, '乙', 'B', 0);"
                       "INSERT INTO tender_project (id, code, name, company_id) VALUES"
                       " (1, 'X-1', '项目', 1), (2, 'x- 1', '别名', 2), (3, 'X-2', '项目', 2),"
                       " (4, '', '项 目', 2), (5, 'X-1', '同家', 1);")
                    .ok());
    // For project 1, 'X-1' and 'x- 1' reduce to the same key, so project 2 is a rival despite its
    // other name. Project 3 has the same name but a different code, which rules it out, and
    // project 5 belongs to the same company.
    auto r = dedup::rival_projects(c, 1);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().size(), 2u);  // 2 by code; 4 has no code but 1 has one, so its name decides
    EXPECT_EQ(r.value()[0].label, "乙");
    // Project 6 without a code: names decide.
    ASSERT_TRUE(c.exec("INSERT INTO tender_project (id, code, name, company_id) VALUES (6, '', '项目', 1)").ok());
    // Project 6 has the name 项目. Project 3 matches it although it has a code of its own, and 项 目
    // matches once the space is dropped. Project 2 has another name, and projects 1 and 5 share
    // the company.
    auto by_name = dedup::rival_projects(c, 6);
    ASSERT_TRUE(by_name.ok());
    std::set<std::int64_t> ids;
    for (auto& p : by_name.value()) ids.insert(p.project_id);
    EXPECT_EQ(ids, (std::set<std::int64_t>{3, 4}));
}

}  // namespace dedup_test
