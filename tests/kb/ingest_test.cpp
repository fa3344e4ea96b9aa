#include <gtest/gtest.h>

#include <fstream>

#include "kb_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/lo_tender.hpp"
#include "support/pdf_maker.hpp"

using nlohmann::json;
using kbtest::call;

namespace {

int64_t count_rows(const std::string& sql) {
    auto g = kbtest::env().state->db->conn();
    EXPECT_TRUE(g.ok());
    auto r = g->get().query_i64(sql);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r->value_or(-1) : -1;
}

std::filesystem::path write_bytes(const std::string& name, const std::string& bytes) {
    auto p = kbtest::scratch() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

std::string paragraphs(int n) {
    std::string s = "第一章 总则\n";
    for (int i = 0; i < n; ++i) s += "第" + std::to_string(i) + "条 施工单位应当按照技术规范组织施工并做好质量记录。\n";
    return s;
}

json add(const std::filesystem::path& p, json company = nullptr) {
    auto r = call("kb_add_document", {{"filePath", p.string()}, {"companyId", company}});
    EXPECT_TRUE(r.ok) << r.body;
    return r.ok ? json::parse(r.body) : json();
}

}  // namespace

class KbIngest : public ::testing::Test {
protected:
    void SetUp() override {
        kbtest::reset_kb();
        kbtest::set_embedding("", "");
    }
};

TEST_F(KbIngest, ListIsEmptyThenNewestFirstWithEightKeys) {
    auto empty = call("kb_list_docs", json::object());
    ASSERT_TRUE(empty.ok) << empty.body;
    EXPECT_EQ(empty.body, "[]");
    add(write_bytes("a.md", "# 甲\n内容一"));
    add(write_bytes("b.md", "# 乙\n内容二"));
    auto list = call("kb_list_docs", json::object()).json();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["name"], "b.md");
    std::vector<std::string> keys;
    for (auto& [k, v] : list[0].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "filePath", "status", "chunkCount", "companyId",
                                              "createdAt", "updatedAt"}));
    EXPECT_TRUE(list[0]["companyId"].is_null());
}

TEST_F(KbIngest, TextFilesInEveryEncodingBecomeChunkedDocuments) {
    std::string text = paragraphs(40);
    // UTF-16LE with a byte-order mark.
    std::string u16 = "\xFF\xFE";
    {
        std::ofstream(kbtest::scratch() / "src.txt") << text;
        int rc = std::system(("iconv -f UTF-8 -t UTF-16LE " + (kbtest::scratch() / "src.txt").string() + " > " +
                              (kbtest::scratch() / "body16").string()).c_str());
        ASSERT_EQ(rc, 0);
        u16 += vorla_test::read_file(kbtest::scratch() / "body16");
        rc = std::system(("iconv -f UTF-8 -t GBK " + (kbtest::scratch() / "src.txt").string() + " > " +
                          (kbtest::scratch() / "gbk.txt").string()).c_str());
        ASSERT_EQ(rc, 0);
    }
    const std::string logged = "SELECT COUNT(*) FROM op_log WHERE action='kb.add' AND detail_json LIKE '{\"chunks\":%,\"status\":\"chunked\"}'";
    const int64_t logged_before = count_rows(logged);
    auto d16 = add(write_bytes("utf16.txt", u16));
    auto dgbk = add(kbtest::scratch() / "gbk.txt");
    auto dmd = add(write_bytes("NOTES.MD", text));
    for (const auto& d : {d16, dgbk, dmd}) {
        EXPECT_EQ(d["status"], "chunked");
        EXPECT_GE(d["chunkCount"].get<int>(), 2);
        EXPECT_EQ(d["chunkCount"], dmd["chunkCount"]);
    }
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM kb_chunk WHERE doc_id=" + std::to_string(dgbk["id"].get<int>()) +
                         " AND content LIKE '%施工单位%'"),
              dgbk["chunkCount"].get<int>());
    EXPECT_EQ(count_rows(logged) - logged_before, 3);
}

TEST_F(KbIngest, RefusedFilesLeaveNoRow) {
    auto odd = call("kb_add_document", {{"filePath", write_bytes("odd.txt", std::string("\xFF\xFE\x2D\x4E\x41", 5)).string()}});
    EXPECT_FALSE(odd.ok);
    EXPECT_EQ(odd.body, "文本文件声明为 UTF-16 但内容无法解码");
    auto blank = call("kb_add_document", {{"filePath", write_bytes("blank.txt", " \n\u3000\n").string()}});
    EXPECT_EQ(blank.body, "文本文件是空的，没有可入库的内容");
    auto ext = call("kb_add_document", {{"filePath", write_bytes("x.exe", "abc").string()}});
    EXPECT_FALSE(ext.ok);
    EXPECT_EQ(ext.body.rfind("知识库入库", 0), 0u) << ext.body;

    vorla_test::PdfPage page;
    page.image = true;
    auto scan = write_bytes("scan.pdf", vorla_test::make_pdf({page}));
    auto r = call("kb_add_document", {{"filePath", scan.string()}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.body, "未抽取到文本：该文件是扫描件（图片型 PDF），一页文字层都没有。\n"
                      "可先到「解析结果」页识别这些扫描页（默认本机识别、免费），或改上传文字版 PDF / Word");
    vorla_test::PdfPage text_page;
    text_page.texts.push_back({72, 760, 12, "第一章 投标人须知 招标文件的组成与解释 本项目采用综合评估法", true});
    auto garbled = write_bytes("garbled.pdf", vorla_test::make_pdf({text_page}, vorla_test::CjkMode::IdentityNoToUnicode));
    EXPECT_EQ(call("kb_add_document", {{"filePath", garbled.string()}}).body,
              "未抽取到文本：该文件有文字层，但文字层乱码、无法使用（多半是字体缺少字符映射），一页文字也读不出。\n"
              "可先到「解析结果」页识别这些扫描页（默认本机识别、免费），或改上传文字版 PDF / Word");
    auto company = call("kb_add_document", {{"filePath", write_bytes("c.md", "内容").string()}, {"companyId", 999}});
    EXPECT_EQ(company.body, "所选企业不存在或已删除");
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM kb_doc"), 0);
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM kb_chunk"), 0);
    // The copies stay in the knowledge folder, each under its own name.
    EXPECT_TRUE(std::filesystem::exists(kbtest::env().home->data_dir() / "knowledge" / "odd.txt"));
}

TEST_F(KbIngest, LibreOfficePdfIsChunkedAndDocxWhenWordIsReadable) {
    auto dir = kbtest::scratch() / "lo";
    std::filesystem::create_directories(dir);
    auto pdf = vorla_test::make_libreoffice_tender(dir);
    if (pdf.empty()) GTEST_SKIP() << "LibreOffice not available";
    auto d = add(pdf);
    EXPECT_EQ(d["status"], "chunked");
    EXPECT_GE(d["chunkCount"].get<int>(), 1);
    EXPECT_GE(count_rows("SELECT COUNT(*) FROM kb_chunk WHERE content LIKE '%投标截止时间%'"), 1);

    // The same document as Word, made by LibreOffice from the source it kept.
    std::string cmd = "cd " + dir.string() + " && soffice -env:UserInstallation=file://" + (dir / "lo-profile").string() +
                      " --headless --convert-to docx tender.fodt >/dev/null 2>&1";
    std::filesystem::path docx;
    if (std::system(cmd.c_str()) == 0) docx = dir / "tender.docx";
    if (docx.empty() || !std::filesystem::exists(docx)) GTEST_SKIP() << "no .docx made";
    auto r = call("kb_add_document", {{"filePath", docx.string()}});
    if (!r.ok && r.body.find("尚未提供 Word 读取器") != std::string::npos) GTEST_SKIP() << "Word reader not built yet";
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(json::parse(r.body)["status"], "chunked");
}

TEST_F(KbIngest, ReadyWithEmbeddingsInBatchesOfSixteen) {
    test_support::FakeModelServer srv;
    kbtest::set_embedding(srv.base_url(), "  fake-embed ");
    auto d = add(write_bytes("long.md", paragraphs(800)));
    EXPECT_EQ(d["status"], "ready");
    int n = d["chunkCount"].get<int>();
    ASSERT_GT(n, 16);
    auto reqs = srv.requests("embeddings");
    ASSERT_EQ(reqs.size(), static_cast<size_t>((n + 15) / 16));
    for (size_t i = 0; i + 1 < reqs.size(); ++i) EXPECT_EQ(reqs[i].json()["input"].size(), 16u);
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM kb_chunk WHERE embed_model='fake-embed' AND embed_dim=4 AND "
                         "LENGTH(embedding)=16"),
              n);
}

TEST_F(KbIngest, FailedBatchLeavesTheDocumentChunkedWithoutVectors) {
    test_support::FakeModelServer srv;
    kbtest::set_embedding(srv.base_url(), "fake-embed");
    srv.push("embeddings", test_support::Reply::json(200, test_support::embeddings_body(std::vector<std::vector<double>>(16, {1, 2, 3, 4}))));
    srv.push("embeddings", test_support::Reply::json(400, {{"error", {{"message", "bad input"}}}}));
    auto d = add(write_bytes("fail.md", paragraphs(800)));
    EXPECT_EQ(d["status"], "chunked");
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM kb_chunk WHERE embedding IS NOT NULL"), 0);
    EXPECT_EQ(srv.count("embeddings"), 2u);
}

// A service answering 400,000 numbers per text, or another length in a later
// batch: nothing of it is stored and the document stays without vectors.
TEST_F(KbIngest, OversizedOrUnevenVectorsAreNotStored) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> first, second;
    };
    const Case cases[] = {
        {"oversized", std::vector<std::vector<double>>(16, std::vector<double>(400000, 0.25)), {}},
        {"uneven batches", std::vector<std::vector<double>>(16, {1, 2, 3, 4}),
         std::vector<std::vector<double>>(16, {1, 2, 3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kbtest::reset_kb();
        test_support::FakeModelServer srv;
        kbtest::set_embedding(srv.base_url(), "fake-embed");
        srv.push("embeddings", test_support::Reply::json(200, test_support::embeddings_body(c.first)));
        if (!c.second.empty())
            srv.push("embeddings", test_support::Reply::json(200, test_support::embeddings_body(c.second)));
        auto d = add(write_bytes("vectors.md", paragraphs(800)));
        EXPECT_EQ(d["status"], "chunked");
        EXPECT_EQ(count_rows("SELECT COUNT(*) FROM kb_chunk WHERE embedding IS NOT NULL"), 0);
        EXPECT_EQ(srv.count("embeddings"), c.second.empty() ? 1u : 2u);
    }
}

TEST_F(KbIngest, CompanyBindingDeleteAndCitations) {
    auto d = add(write_bytes("技术规范.md", "# 第三章 技术方案\n## 3.1 施工组织\n" + std::string(500 * 3, 'x')));
    int64_t id = d["id"];
    auto none = call("kb_set_doc_company", {{"id", id + 100}, {"companyId", nullptr}});
    EXPECT_EQ(none.body, "知识库文档不存在或已删除");
    auto gone = call("kb_set_doc_company", {{"id", id + 100}, {"companyId", 12345}});
    EXPECT_EQ(gone.body, "所选企业不存在或已删除");
    auto cid = call("company_create", {{"input", {{"name", "甲公司"}}}});
    if (cid.ok) {
        int64_t company = json::parse(cid.body).is_number() ? json::parse(cid.body).get<int64_t>() : json::parse(cid.body)["id"].get<int64_t>();
        ASSERT_TRUE(call("kb_set_doc_company", {{"id", id}, {"companyId", company}}).ok);
        EXPECT_EQ(call("kb_list_docs", json::object()).json()[0]["companyId"], company);
        ASSERT_TRUE(call("kb_set_doc_company", {{"id", id}, {"companyId", nullptr}}).ok);
        EXPECT_TRUE(call("kb_list_docs", json::object()).json()[0]["companyId"].is_null());
    }
    auto ids = json::array();
    {
        auto g = kbtest::env().state->db->conn();
        auto st = g->get().prepare("SELECT id FROM kb_chunk ORDER BY seq");
        while (*st->step()) ids.push_back(*st->i64(0));
    }
    ids.push_back(999999);
    auto cites = call("kb_cite_chunks", {{"ids", ids}}).json();
    ASSERT_EQ(cites.size(), ids.size() - 1);
    EXPECT_EQ(cites[0]["label"], "技术规范.md · 第三章 技术方案 > 3.1 施工组织#0");
    // The heading lines form chunk 0; the long line's first window is chunk 1.
    EXPECT_EQ(cites[0]["excerpt"], "# 第三章 技术方案\n## 3.1 施工组织");
    EXPECT_EQ(cites[1]["excerpt"].get<std::string>(), std::string(120, 'x'));
    EXPECT_EQ(call("kb_cite_chunks", {{"ids", json::array()}}).body, "[]");

    EXPECT_EQ(call("kb_delete_doc", {{"id", id + 100}}).body, "null");
    EXPECT_EQ(call("kb_delete_doc", {{"id", id}}).body, "null");
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM kb_chunk"), 0);
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM kb_chunk_fts WHERE kb_chunk_fts MATCH '\"施工组织\"'"), 0);
    EXPECT_TRUE(std::filesystem::exists(d["filePath"].get<std::string>()));
}

TEST_F(KbIngest, SameNameNeverReplacesTheStoredCopy) {
    auto p = write_bytes("same.md", "第一版内容");
    auto a = add(p);
    write_bytes("same.md", "第二版内容");
    auto b = add(p);
    EXPECT_NE(a["filePath"], b["filePath"]);
    EXPECT_EQ(vorla_test::read_file(a["filePath"].get<std::string>()), "第一版内容");
    EXPECT_EQ(vorla_test::read_file(b["filePath"].get<std::string>()), "第二版内容");
}

TEST_F(KbIngest, AFailureInsideTheStoringTransactionLeavesNoDocumentRow) {
    {
        auto g = kbtest::env().state->db->conn();
        ASSERT_TRUE(g->get().exec("CREATE TRIGGER kb_test_boom BEFORE INSERT ON kb_chunk WHEN new.content LIKE '%坏坏坏%' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused by test'); END").ok());
    }
    auto r = call("kb_add_document", {{"filePath", write_bytes("bad.md", "# 一\n好内容\n# 二\n坏坏坏").string()}});
    {
        auto g = kbtest::env().state->db->conn();
        ASSERT_TRUE(g->get().exec("DROP TRIGGER kb_test_boom").ok());
    }
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.body, "插入切片失败: refused by test");
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM kb_doc"), 0);
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM kb_chunk"), 0);
}

// Through vorla-cli: a document whose embedding takes more than 20 calls is
// refused with the question (chunks, characters, calls, model) before any
// call, keeps nothing, and is imported and embedded when called again
// confirmed; a document under the size is embedded without asking.
TEST_F(KbIngest, LargeImportAsksBeforeItSpends) {
    test_support::FakeModelServer srv;
    kbtest::set_embedding(srv.base_url(), "fake-embed");
    const auto big = write_bytes("大文档.md", paragraphs(7000));
    auto cli = [&](const json& args) {
        return vorla_test::run_program({VORLA_CLI_PATH, "kb_add_document", args.dump()},
                                       vorla_test::home_env(*kbtest::env().home));
    };
    const auto knowledge = kbtest::env().home->data_dir() / "knowledge";
    auto files_in_knowledge = [&] {
        size_t n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(knowledge, ec); !ec && it != std::filesystem::directory_iterator();
             it.increment(ec))
            ++n;
        return n;
    };
    const size_t kept_before = files_in_knowledge();

    auto asked = cli({{"filePath", big.string()}, {"companyId", nullptr}});
    EXPECT_GT(asked.code, 0);
    const std::string marker = "[CONFIRM_EMBED]「大文档.md」切成 ";
    ASSERT_NE(asked.err.find(marker), std::string::npos) << asked.err;
    EXPECT_NE(asked.err.find("（模型 fake-embed），按服务商的计价收费。确认后再入库"), std::string::npos) << asked.err;
    EXPECT_EQ(srv.count("embeddings"), 0u);
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM kb_doc"), 0);
    EXPECT_EQ(files_in_knowledge(), kept_before);

    auto done = cli({{"filePath", big.string()}, {"companyId", nullptr}, {"confirmCost", true}});
    ASSERT_EQ(done.code, 0) << done.err;
    auto doc = json::parse(done.out);
    EXPECT_EQ(doc["status"], "ready");
    const auto chunks = doc["chunkCount"].get<uint64_t>();
    const auto calls = (chunks + 15) / 16;
    EXPECT_GT(calls, 20u);
    EXPECT_EQ(srv.count("embeddings"), calls);
    EXPECT_NE(asked.err.find("切成 " + std::to_string(chunks) + " 段"), std::string::npos) << asked.err;
    EXPECT_NE(asked.err.find("调用嵌入服务 " + std::to_string(calls) + " 次"), std::string::npos) << asked.err;

    auto small = cli({{"filePath", write_bytes("小文档.md", paragraphs(800)).string()}, {"companyId", nullptr}});
    ASSERT_EQ(small.code, 0) << small.err;
    EXPECT_EQ(json::parse(small.out)["status"], "ready");
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM kb_doc"), 2);
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check='ok'"), 1);
}
