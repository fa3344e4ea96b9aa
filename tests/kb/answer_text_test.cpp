/*
 * Pins the exact JSON text that to_text gives for a document, a search result, a citation and a
 * re-vectorize outcome. Each test fills a struct by hand and compares the whole string, so key
 * names, key order, nulls and float digits all count. Renaming or reordering a key breaks these
 * tests even when the JSON stays equivalent.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/kb.hpp"
#include "json/json_write.hpp"
#include "store/kb/kb.hpp"

namespace {

namespace kbx = telka_desktop_lib::store::kb;
namespace tdj = telka_desktop_lib::ipc::json;

// The quotes in doc_name and the line break in content force escaping. The search test's hit_tail
// repeats these values, so change both together.
kbx::KbHit answer_hit(int64_t id, kbx::HitSource src) {
    kbx::KbHit h;
    h.chunk_id = id;
    h.doc_id = 4;
    h.doc_name = "规范\"甲\"";
    h.seq = 2;
    h.content = "第一行\n第二行";
    h.score = 0.5f;
    h.section_path = "一 > 二";
    h.source = src;
    h.fused = 0.1f;
    return h;
}

}  // namespace

TEST(KbAnswerText, DocumentWithAndWithoutCompany) {
    kbx::KbDoc d;
    d.id = 7;
    d.name = "施工方案.docx";
    d.file_path = "/data/kb/7.docx";
    d.status = "ready";
    d.chunk_count = 12;
    d.created_at = "2026-01-02 03:04:05";
    d.updated_at = "2026-01-02 03:04:06";
    EXPECT_EQ(tdj::to_text(d),
              R"({"id":7,"name":"施工方案.docx","filePath":"/data/kb/7.docx","status":"ready","chunkCount":12,)"
              R"("companyId":null,"createdAt":"2026-01-02 03:04:05","updatedAt":"2026-01-02 03:04:06"})");
    // An unset company keeps its key and is written as null; a set one, here negative, is a bare
    // number.
    d.company_id = -3;
    EXPECT_EQ(tdj::to_text(d),
              R"({"id":7,"name":"施工方案.docx","filePath":"/data/kb/7.docx","status":"ready","chunkCount":12,)"
              R"("companyId":-3,"createdAt":"2026-01-02 03:04:05","updatedAt":"2026-01-02 03:04:06"})");
}

TEST(KbAnswerText, SearchResultWithEverySource) {
    kbx::KbSearchResult r;
    EXPECT_EQ(tdj::to_text(r),
              R"({"hits":[],"compared":0,"skippedDim":0,"skippedModel":0,"keywordHits":0,"skippedInvalid":0})");
    r.hits = {answer_hit(1, kbx::HitSource::Vector), answer_hit(2, kbx::HitSource::Keyword),
              answer_hit(3, kbx::HitSource::Both)};
    r.compared = 10;
    r.skipped_dim = 1;
    r.skipped_model = 2;
    r.keyword_hits = 3;
    r.skipped_invalid = 4;
    // In a raw string the backslashes are literal, so this expects the two-character escapes \"
    // and \n, while Chinese text stays unescaped. It ends inside the open quote of "source", which
    // the loop closes.
    std::string hit_tail =
        R"(,"docId":4,"docName":"规范\"甲\"","seq":2,"content":"第一行\n第二行","score":0.5,"sectionPath":"一 > 二","source":")";
    std::string want = R"({"hits":[)";
    const char* sources[] = {"vector", "keyword", "both"};
    for (int i = 0; i < 3; ++i) {
        if (i) want += ",";
        // 0.1f has no exact binary form and shows its widened double digits; 0.5f is exact and
        // stays 0.5.
        want += R"({"chunkId":)" + std::to_string(i + 1) + hit_tail + sources[i] + R"(","fused":0.10000000149011612})";
    }
    want += R"(],"compared":10,"skippedDim":1,"skippedModel":2,"keywordHits":3,"skippedInvalid":4})";
    EXPECT_EQ(tdj::to_text(r), want);
}

TEST(KbAnswerText, Citation) {
    kbx::KbCite c;
    c.chunk_id = 5;
    c.doc_id = 6;
    c.doc_name = "资质";
    c.seq = 0;
    c.section_path = "";
    c.label = "资质#0";
    c.excerpt = "摘录…";
    EXPECT_EQ(tdj::to_text(c),
              R"({"chunkId":5,"docId":6,"docName":"资质","seq":0,"sectionPath":"","label":"资质#0","excerpt":"摘录…"})");
}

TEST(KbAnswerText, RevectorizeOutcome) {
    telka_desktop_lib::commands::RevectorizeOutcome o;
    o.cancelled = true;
    o.docs = 3;
    o.chunks = 40;
    o.failed = 1;
    o.model = "bge-m3";
    o.error = "第 2 篇失败";
    EXPECT_EQ(tdj::to_text(o),
              R"({"cancelled":true,"docs":3,"chunks":40,"failed":1,"model":"bge-m3","error":"第 2 篇失败"})");
}
