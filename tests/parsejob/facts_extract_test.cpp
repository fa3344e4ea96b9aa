// Project facts proposed by the model from the tender text, against a fake
// model service: what is sent, which answers are kept and where they stand.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <zip.h>

#include <nlohmann/json.hpp>

#include "store/database/mod.hpp"
#include "store/materials/digest.hpp"
#include "store/records/materials.hpp"
#include "store/records/tender.hpp"
#include "support/command_env.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/fake_model_server.hpp"
#include "support/word_maker.hpp"

using nlohmann::json;
namespace store = telka_desktop_lib::store;

namespace facts_extract_test {

// Fixture for the facts tests: a test seeds the project through SQL or the store, queues the
// model's reply with answer(), runs extract(), then reads the facts and the request recorded in
// srv_. gtest builds a new fixture object for each test, so a queued reply or journal entry from
// one test does not reach the next.
class FactsExtract : public ::testing::Test {
protected:
    // Stores the fake server's address as the model configuration through the same command store
    // the tests use later. A fatal failure here makes gtest skip the test body.
    void SetUp() override {
        json input{{"provider", "custom"}, {"baseUrl", srv_.base_url()}, {"model", "fake-chat"},
                   {"apiKey", "sk-test"}, {"proxyMode", "off"}};
        auto r = env_.call("byok_set_config", json{{"input", input}});
        ASSERT_TRUE(r.ok) << r.body;
        // The name and code are expected again word for word at the head of the prompt and as the
        // source of the "name" fact, so a change here must be carried into those checks.
        project_ = insert("INSERT INTO tender_project (name, code) VALUES ('某小学改造工程', 'ZB-7')");
    }
    // The ASSERT macros return from this helper alone; the calling test records the failure and
    // goes on.
    void exec(const std::string& sql) {
        auto g = env_.db().conn();
        ASSERT_TRUE(g.ok());
        auto st = g->get().exec(sql);
        ASSERT_TRUE(st.ok()) << st.error();
    }
    // The insert and its row id under one hold of the connection (start-up work
    // may write on it in between otherwise).
    std::int64_t insert(const std::string& sql) {
        auto g = env_.db().conn();
        // EXPECT and not ASSERT: a fatal assertion expands to a plain return, which does not
        // compile in a function that returns a value.
        EXPECT_TRUE(g.ok());
        auto st = g->get().exec(sql);
        EXPECT_TRUE(st.ok()) << st.error() << " in " << sql;
        return g->get().last_insert_rowid();
    }
    // Gives the project a tender file whose text is already read: a file row plus its cached
    // pages, with no zb.pdf written here. The hash in the row and the one given to the cache are
    // the same string built from the page count, "h-2" for two pages, and must stay equal.
    void add_tender_text(std::vector<std::pair<std::uint32_t, std::string>> pages) {
        std::int64_t id = insert("INSERT INTO tender_file (project_id, file_name, file_kind, sha256) VALUES (" + std::to_string(project_) +
             ", 'zb.pdf', 'tender', 'h-" + std::to_string(pages.size()) + "')");
        store::extract::ExtractedDoc doc;
        doc.kind = "pdf";
        for (auto& [n, t] : pages) doc.pages.push_back({n, t, 0});
        // Counts the pages passed in, not the highest page number: pages 1 and 3 give 2.
        doc.page_count = static_cast<std::uint32_t>(pages.size());
        auto g = env_.db().conn();
        ASSERT_TRUE(store::tender::save_text_cache(g->get(), id, "h-" + std::to_string(pages.size()), doc).ok());
    }
    // Queues one model reply with the content as the assistant's message. Call it before the
    // extraction that is to receive it, once per expected model call.
    void answer(const std::string& content) {
        srv_.push("chat/completions", test_support::Reply::json(200, test_support::openai_chat_body(content)));
    }
    // Hands back the raw outcome without asserting, so that tests of refusals can read the error
    // text in body.
    telka_desktop_lib::ipc::Outcome extract(std::int64_t project) {
        return env_.call("bid_facts_extract", json{{"projectId", project}});
    }
    // Returns a copy of the item with this key, or null if there is none. A null item's value
    // compares unequal to "", so checks for an emptied value also catch a missing key;
    // count("quote") is 0 for null as well and does not. The facts must hold "items", since a
    // const json cannot be indexed by an absent key.
    json item(const json& facts, const std::string& key) {
        for (const auto& it : facts["items"])
            if (it["key"] == key) return it;
        return json();
    }
    vorla_test::CommandEnv env_;
    test_support::FakeModelServer srv_;
    std::int64_t project_ = 0;
};

}  // namespace facts_extract_test

using facts_extract_test::FactsExtract;

// The parsed basics row shows that earlier parse results do not stand in for the tender text. No
// reply is queued, and the zero count proves that the refusal comes before the model is asked.
TEST_F(FactsExtract, NoTenderTextIsRefusedBeforeAnyCall) {
    exec("INSERT INTO parse_result (project_id, category, title, content) VALUES (" + std::to_string(project_) +
         ", 'basic', '项目名称', '某小学改造工程')");
    auto r = extract(project_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.body, "这个项目还没有能读出文字的招标文件，请先上传并解析招标文件，或直接手工填写工程概况");
    EXPECT_EQ(srv_.count("chat/completions"), 0u);
    // No project has this id. Its own message shows that a missing project is told apart from one
    // without text.
    auto missing = extract(987654);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.body, "项目不存在或已删除");
}

// One reply carries a sample for several rules at once: key trimming, duplicates, quotes that are
// absent or too short, empty values and overlong ones. The checks below take them key by key.
TEST_F(FactsExtract, KeepsVerifiedAnswersWithTheirPages) {
    // The page numbers skip 2 on purpose: the second entry must be cited as page 3, which an index
    // into the list would get wrong.
    add_tender_text({{1, "招标公告\n工程概况：本工程为某小学教学楼改造，地上 6 层，地下 1 层。"},
                     {3, "建设地点：广州市天河区中山大道西 88 号\n计划工期：180 日历天"}});
    // The "floors" quote has no spaces while page 1 reads "地上 6 层，地下 1 层", so it matches only if
    // white space is ignored. "scale" has a genuine quote but no value, and the "name" quote
    // stands on neither page.
    json reply{{"items",
                json::array({{{"key", " floors "}, {"value", "地上 6 层，地下 1 层"}, {"quote", "地上6层，地下1层"}},
                             {{"key", "location"}, {"value", "广州市天河区"}, {"quote", "建设地点：广州市天河区中山大道西 88 号"}},
                             {{"key", "location"}, {"value", "第二个"}, {"quote", "建设地点：广州市天河区中山大道西 88 号"}},
                             {{"key", "duration"}, {"value", "180 日历天"}, {"quote", "180日历天"}},
                             {{"key", "Duration"}, {"value", "x"}, {"quote", "计划工期：180 日历天"}},
                             {{"key", "quality"}, {"value", "合格"}, {"quote", "质量目标为合格工程"}},
                             {{"key", "scale"}, {"value", ""}, {"quote", "本工程为某小学教学楼改造"}},
                             {{"key", "name"}, {"value", "某小学改造工程"}, {"quote", "某小学改造工程"}},
                             {{"key", "kind"}, {"value", "改造加固"}, {"quote", "工期"}},
                             {{"key", "special"}, {"value", std::string(400 * 3, 'a').substr(0, 400)},
                              {"quote", "教学楼改造"}}})}};
    // The JSON sits in a code fence between two sentences, so it has to be found inside the reply
    // before it is parsed.
    answer("好的，结果如下：\n```json\n" + reply.dump() + "\n```\n以上。");
    auto r = extract(project_);
    ASSERT_TRUE(r.ok) << r.body;
    json facts = json::parse(r.body);
    // The reply names fewer keys than this: the command returns its whole list of facts in its own
    // order, and those without an accepted answer have an empty value.
    ASSERT_EQ(facts["items"].size(), 13u);
    EXPECT_EQ(facts["items"][0]["key"], "name");
    EXPECT_EQ(facts["confirmed"], false);
    EXPECT_EQ(facts["extra"], "");
    EXPECT_EQ(item(facts, "floors")["value"], "地上 6 层，地下 1 层");
    EXPECT_EQ(item(facts, "floors")["source"], "招标文件第 1 页");
    EXPECT_EQ(item(facts, "floors")["quote"], "地上6层，地下1层");
    // Two answers for "location" both carry a valid quote; the first one stays and "第二个" is
    // dropped.
    EXPECT_EQ(item(facts, "location")["value"], "广州市天河区");
    EXPECT_EQ(item(facts, "location")["source"], "招标文件第 3 页");
    EXPECT_EQ(item(facts, "duration")["source"], "招标文件第 3 页");
    EXPECT_EQ(item(facts, "quality")["value"], "");  // paraphrased quote
    // A rejected answer leaves no quote field at all, not an empty one.
    EXPECT_EQ(item(facts, "quality").count("quote"), 0u);
    EXPECT_EQ(item(facts, "scale")["value"], "");
    EXPECT_EQ(item(facts, "name")["source"], "工程资料");  // from the project basics
    EXPECT_EQ(item(facts, "kind")["value"], "");          // a two-character quote
    // 400 letters went in and 300 come out. They are ASCII, so the byte count of size() is also
    // the character count.
    EXPECT_EQ(item(facts, "special")["value"].get<std::string>().size(), 300u);
    // The reply has no labels; the command supplies them.
    EXPECT_EQ(item(facts, "special")["label"], "重点难点与特殊工艺");

    auto journal = srv_.journal();
    // Rejected answers do not cause a second request.
    ASSERT_EQ(journal.size(), 1u);
    json body = json::parse(journal[0].body);
    EXPECT_EQ(body["max_tokens"], 3000);
    EXPECT_DOUBLE_EQ(body["temperature"].get<double>(), 0.1);
    // rfind with position 0 can match at the start alone, so this is a starts-with test.
    EXPECT_EQ(body["messages"][0]["content"].get<std::string>().rfind("你是投标技术标编制专家。", 0), 0u);
    std::string user = body["messages"][1]["content"];
    EXPECT_EQ(user.rfind("【招标资料】\n- 项目名称：某小学改造工程\n- 项目编号：ZB-7\n", 0), 0u) << user;
    // The prompt keeps the spaces of the tender text, although the comparison of quotes ignores
    // them.
    EXPECT_NE(user.find("- 工程概况：本工程为某小学教学楼改造，地上 6 层，地下 1 层。"), std::string::npos);
}

// Four replies against the same page, each queued right before the call that consumes it. The
// first three must fail with their own error text; the last is accepted.
TEST_F(FactsExtract, ReplyShapes) {
    add_tender_text({{2, "工程概况：地上 6 层"}});
    // Two objects side by side are a parse error; the first is not quietly taken.
    answer("{\"items\":[]} {\"items\":[]}");
    auto two = extract(project_);
    EXPECT_FALSE(two.ok);
    EXPECT_EQ(two.body.rfind("工程概况 JSON 解析失败：", 0), 0u) << two.body;
    answer("没有可以抽取的内容");
    auto none = extract(project_);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.body, "模型没有返回 JSON");
    // The quote is genuine, so the number alone is at fault: a value of the wrong type fails the
    // whole reply instead of being converted or skipped.
    answer(R"({"items":[{"key":"floors","value":12,"quote":"地上 6 层"}]})");
    auto bad = extract(project_);
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.body.find("invalid type: integer `12`, expected a string"), std::string::npos) << bad.body;
    // An unknown field and an unknown key are tolerated. The quote does stand on page 2, so the
    // answer is dropped for its key and the call still succeeds.
    answer(R"({"other":1,"items":[{"key":"nope","value":"x","quote":"工程概况：地上"}]})");
    auto empty = extract(project_);
    ASSERT_TRUE(empty.ok) << empty.body;
    // Named first: a range over a member of a temporary outlives the temporary (ASan: use after free).
    auto parsed = json::parse(empty.body);
    // This covers "name" too: the project's own name is not filled in when the model gives no
    // answer for it.
    for (const auto& it : parsed["items"]) EXPECT_EQ(it["value"], "");
}

// Counterpart of the refusal test: with no tender file at all, a saved drawing index is enough
// material to ask the model.
TEST_F(FactsExtract, DrawingIndexAloneIsEnough) {
    {
        // The braces release the connection before the command runs, which needs the database
        // itself.
        auto g = env_.db().conn();
        ASSERT_TRUE(store::materials::save_drawing_index(g->get(), project_, "1# 教学楼 结构施工图 共 12 张").ok());
    }
    answer(R"({"items":[{"key":"scale","value":"1# 教学楼","quote":"1# 教学楼 结构施工图"}]})");
    auto r = extract(project_);
    ASSERT_TRUE(r.ok) << r.body;
    json facts = json::parse(r.body);
    // A quote found in the project's materials has no tender page to cite, so the general source
    // is given.
    EXPECT_EQ(item(facts, "scale")["source"], "工程资料");
    std::string user = json::parse(srv_.journal().at(0).body)["messages"][1]["content"];
    EXPECT_NE(user.find("《图纸目录》（楼栋 / 单体名称以此为准，不要另编）\n1# 教学楼"), std::string::npos);
}

// The material ends with the project's materials digest as the company
// libraries compose it (drawing index and drawing text here), cut at 3000.
TEST_F(FactsExtract, MaterialCarriesTheSharedMaterialsDigest) {
    add_tender_text({{2, "工程概况：本工程为某小学教学楼改造。"}});
    std::string drawing = "【a.dwg】\n建筑面积：5000平方米\n结构形式：框架结构\n无关的一行\n";
    std::string want;
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(store::materials::save_drawing_index(g->get(), project_, "1#楼 建施-01").ok());
        ASSERT_TRUE(store::materials::save_drawing_text(g->get(), project_, drawing).ok());
        // The expected text comes from the store's own function, after both saves, so the test
        // follows changes in how the digest is composed. Saving more material after this point
        // would make the two differ.
        auto d = store::materials::materials_digest(g->get(), project_);
        ASSERT_TRUE(d.ok()) << d.error();
        want = *d;
    }
    // Without this check the comparison below could pass on a digest that lacks the drawing text.
    ASSERT_NE(want.find("《图纸文字摘录》"), std::string::npos);
    answer(R"({"items":[{"key":"structure","value":"框架","quote":"结构形式：框架结构"}]})");
    auto r = extract(project_);
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(item(json::parse(r.body), "structure")["source"], "工程资料");
    std::string user = json::parse(srv_.journal().at(0).body)["messages"][1]["content"];
    // Guards the subtraction below: with a shorter prompt the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(user.size(), want.size());
    EXPECT_EQ(user.substr(user.size() - want.size()), want);
    // The digest must start on a line of its own. For a prompt of 1000 bytes and a digest of 200,
    // the digest begins at 800 and the newline stands at 799.
    EXPECT_EQ(user.rfind("\n" + want), user.size() - want.size() - 1);
}

// The same commands through vorla-cli on the same data folder: the model
// settings, the tender text and the facts outlive the process that wrote them.
TEST_F(FactsExtract, ThroughTheCommandLine) {
    add_tender_text({{4, "工程概况：本工程为某小学教学楼改造，地上 6 层。"}});
    // The reply is served to another process, which finds the fake server through the address
    // SetUp stored.
    answer(R"({"items":[{"key":"floors","value":"地上 6 层","quote":"地上 6 层"}]})");
    auto extracted = env_.cli("bid_facts_extract", json{{"projectId", project_}}.dump());
    ASSERT_EQ(extracted.code, 0) << extracted.err;
    json facts = json::parse(extracted.out);
    EXPECT_EQ(item(facts, "floors")["source"], "招标文件第 4 页");
    EXPECT_EQ(facts["confirmed"], false);

    auto saved = env_.cli("bid_facts_save", json{{"projectId", project_}, {"facts", facts}}.dump());
    ASSERT_EQ(saved.code, 0) << saved.err;
    json back = json::parse(saved.out);
    EXPECT_EQ(back["items"].size(), 13u);
    // The facts were sent with confirmed false; saving them is what confirms them.
    EXPECT_EQ(back["confirmed"], true);
    EXPECT_EQ(item(back, "floors")["value"], "地上 6 层");
    // The quote serves to check the extraction and is not kept by the save.
    EXPECT_EQ(item(back, "floors").count("quote"), 0u);
    auto got = env_.cli("bid_facts_get", json{{"projectId", project_}}.dump());
    ASSERT_EQ(got.code, 0) << got.err;
    EXPECT_EQ(json::parse(got.out), back);
    {
        auto g = env_.db().conn();
        auto stored = g->get().query_text("SELECT value FROM setting WHERE key='bid.facts." + std::to_string(project_) + "'");
        ASSERT_TRUE(stored.ok() && stored->has_value());
        // "name" comes first in the returned list, yet the stored one begins with "floors": facts
        // without a value are left out of the setting, and the full 13 are restored in the reply.
        EXPECT_EQ(json::parse(**stored)["items"][0]["key"], "floors");
    }

    auto commit = env_.cli("bid_commit_save",
                           json{{"projectId", project_},
                                {"commitments", {{"items", json::array({{{"key", "pmOnsite"}, {"value", " 26 天 "}}})}}}}
                               .dump());
    ASSERT_EQ(commit.code, 0) << commit.err;
    // One commitment was sent, at index 0. It comes back trimmed at its fixed place in the full
    // list, so this index changes if that list is reordered.
    EXPECT_EQ(json::parse(commit.out)["items"][7]["value"], "26 天");
    auto commit_back = env_.cli("bid_commit_get", json{{"projectId", project_}}.dump());
    ASSERT_EQ(commit_back.code, 0) << commit_back.err;
    EXPECT_EQ(json::parse(commit_back.out), json::parse(commit.out));
}

// Purchase lists that made the legacy workbook library crash or read past its
// buffers (a LibreOffice .xls whose window record reads as a dimensions
// record, or whose workbook directory entry names a length past its field):
// the facts are still proposed, vorla-cli ends normally within a memory bound
// naming the damage, and the store holds.
TEST_F(FactsExtract, CrashingPurchaseListLeavesTheCommandStanding) {
    namespace fs = std::filesystem;
    fs::path dir = env_.root() / "xls";
    fs::create_directories(dir);
    fs::path csv = dir / "清单.csv";
    vorla_test::write_file(csv, "序号,项目名称,单位,数量\n1,挖一般土方,m3,1400.5\n2,实心砖墙,m3,320.5\n");
    fs::path xls = vorla_test::soffice_convert(csv, "xls", dir);
    if (xls.empty()) GTEST_SKIP() << "LibreOffice is not available";
    // The intact bytes are kept so that each case damages a fresh copy and shows one kind of
    // damage.
    const std::string good = vorla_test::read_file(xls);
    struct Spoil {
        const char* name;
        // Changes the bytes in place. A failed ASSERT inside leaves just the lambda, so the test
        // then goes on with an undamaged workbook and the failure recorded.
        std::function<void(std::string&)> apply;
        const char* damage;
    };
    const Spoil spoils[] = {
        {"window record read as dimensions",
         [](std::string& b) {
             // The explicit length keeps the final zero byte in the pattern; a plain C string
             // would end before it.
             size_t at = b.find(std::string("\x3e\x02\x12\x00", 4));
             ASSERT_NE(at, std::string::npos);
             // Record numbers are little-endian: clearing the low byte turns 0x023E into 0x0200,
             // while the record's length and data stay as they were.
             b[at] = 0;
         },
         "一张工作表里有多条尺寸记录"},
        {"directory name longer than its field",
         [](std::string& b) {
             // The directory holds names as UTF-16LE, 16 bytes for the eight letters of
             // "Workbook". Without the explicit length the pattern would be a lone "W".
             size_t at = b.find(std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
             ASSERT_NE(at, std::string::npos);
             // The name field takes 64 bytes and its length follows in the next two. Setting both
             // to 0xFF gives the 65535 that the expected message quotes.
             b[at + 64] = '\xff';
             b[at + 65] = '\xff';
         },
         "目录项名称长度 65535 超过 64 字节"},
    };
    add_tender_text({{4, "工程概况：本工程为某小学教学楼改造，地上 6 层。"}});
    for (const auto& spoil : spoils) {
        SCOPED_TRACE(spoil.name);
        std::string bytes = good;
        spoil.apply(bytes);
        // The index comes from the element's address, which works because spoil is a reference
        // into the array and not a copy.
        fs::path bad = dir / (std::string("采购清单-") + std::to_string(&spoil - spoils) + ".xls");
        vorla_test::write_file(bad, bytes);
        // Saving must accept the damaged list. The extraction then runs in a child process, where
        // a crash shows as an exit code and does not end the test program.
        auto saved = env_.call("tender_save_file",
                               json{{"projectId", project_}, {"fileKind", "purchase_list"}, {"srcPath", bad.string()}});
        ASSERT_TRUE(saved.ok) << saved.body;
        answer(R"({"items":[{"key":"floors","value":"地上 6 层","quote":"地上 6 层"}]})");
        // The 3 GiB cap stops a runaway process; the tighter limit the test really sets is the 400
        // MiB checked below.
        auto r = env_.cli_bounded(3ULL << 30, "bid_facts_extract", json{{"projectId", project_}}.dump());
        std::cerr << spoil.name << ": " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(item(json::parse(r.out), "floors")["value"], "地上 6 层");
        EXPECT_NE(r.err.find(std::string("文件结构损坏：") + spoil.damage), std::string::npos) << r.err.substr(0, 2000);
        EXPECT_LT(r.seconds, vorla_test::time_bound(60.0));
        EXPECT_LT(r.peak_rss, vorla_test::rss_bound(400ULL << 20));
        EXPECT_EQ(env_.one("PRAGMA integrity_check"), "ok");
        // Takes the list out of the project again, so that the next round's log speaks of its own
        // workbook.
        ASSERT_TRUE(env_.call("tender_delete_file", json{{"id", json::parse(saved.body)["file"]["id"]}}).ok);
    }
}

// A purchase list of 1.3 MB that names one shared string of 32,000 characters
// from 100,000 rows of two cells: 6.4 GB of cell text when every cell gets its
// own copy. The workbook's totals stop it: vorla-cli proposes the facts within
// a memory bound, says in the log that the workbook was cut, and the digest
// still carries what fits.
TEST_F(FactsExtract, PurchaseListNamingOneLongStringEverywhereStaysBounded) {
    namespace fs = std::filesystem;
    const fs::path dir = env_.root() / "bomb";
    fs::create_directories(dir);
    const std::string ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    std::string sheet = "<worksheet " + ns + "><sheetData>";
    sheet += R"(<row r="1"><c r="A1" t="inlineStr"><is><t>项目名称</t></is></c><c r="B1" t="inlineStr"><is><t>单位</t></is></c><c r="C1" t="inlineStr"><is><t>数量</t></is></c></row>)";
    // The one sound item stands before the long rows, so it is read before the limit stops the
    // sheet; the prompt check at the end relies on this order.
    sheet += R"(<row r="2"><c r="A2" t="inlineStr"><is><t>挖一般土方</t></is></c><c r="B2" t="inlineStr"><is><t>m3</t></is></c><c r="C2"><v>1400.5</v></c></row>)";
    // Rows 3 to 100002 make 100,000. Both cells of a row hold t="s" with value 0, a reference to
    // the first shared string, so the sheet stays small however long that string is.
    for (int r = 3; r <= 100002; ++r) {
        const std::string n = std::to_string(r);
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c><c r=\"B" + n + "\" t=\"s\"><v>0</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    std::string long_text;
    for (int i = 0; i < 32000; ++i) long_text += static_cast<char>('a' + i % 26);
    // The smallest set of parts that forms a workbook. The ids must agree: the sheet's rA leads
    // through the workbook's relationships to sheet1.xml, and rS to the shared strings.
    const std::vector<std::pair<std::string, std::string>> parts{
        {"[Content_Types].xml", R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)"},
        {"_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml", "<workbook " + ns + R"(><sheets><sheet name="分部分项工程量清单（建筑工程）" sheetId="1" r:id="rA"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rA" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"},
        {"xl/sharedStrings.xml", "<sst " + ns + " count=\"200000\" uniqueCount=\"1\"><si><t>" + long_text + "</t></si></sst>"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    const fs::path xlsx = dir / "采购清单.xlsx";
    int e = 0;
    zip_t* z = zip_open(xlsx.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    ASSERT_NE(z, nullptr);
    // The bindings must be references: libzip keeps pointers to these bytes, and a copy made per
    // round would be gone before the archive is written.
    for (const auto& [name, body] : parts) {
        // The last argument 0 means libzip neither copies nor frees the buffer, so parts has to
        // live until zip_close.
        zip_source_t* src = zip_source_buffer(z, body.data(), body.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    // libzip compresses and writes here, so the file can be measured or saved to the project only
    // after this call.
    ASSERT_EQ(zip_close(z), 0);
    std::cerr << "workbook: " << (fs::file_size(xlsx) >> 10) << " KiB\n";

    add_tender_text({{4, "工程概况：本工程为某小学教学楼改造，地上 6 层。"}});
    auto saved = env_.call("tender_save_file",
                           json{{"projectId", project_}, {"fileKind", "purchase_list"}, {"srcPath", xlsx.string()}});
    ASSERT_TRUE(saved.ok) << saved.body;
    answer(R"({"items":[{"key":"floors","value":"地上 6 层","quote":"地上 6 层"}]})");
    auto r = env_.cli_bounded(3ULL << 30, "bid_facts_extract", json{{"projectId", project_}}.dump());
    std::cerr << "bid_facts_extract: " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
    ASSERT_EQ(r.code, 0) << r.err.substr(0, 2000);
    EXPECT_EQ(item(json::parse(r.out), "floors")["value"], "地上 6 层");
    EXPECT_NE(r.err.find("超出读取上限"), std::string::npos) << r.err.substr(0, 2000);
    // Far below the size of the expanded cell text, so a reader that copied the string into each
    // cell could not pass.
    EXPECT_LT(r.peak_rss, vorla_test::rss_bound(512ULL << 20));
    EXPECT_LT(r.seconds, vorla_test::time_bound(60.0));
    // The list's one item read before the long rows is in the material the model got.
    std::string user = json::parse(srv_.journal().at(0).body)["messages"][1]["content"];
    // The digest puts quantity and unit together after the name, "1400.5" and "m3" from separate
    // cells of row 2.
    EXPECT_NE(user.find("挖一般土方 1400.5m3"), std::string::npos) << user.substr(0, 3000);
    EXPECT_EQ(env_.one("PRAGMA integrity_check"), "ok");
}
