// Ingest, re-embedding, search and the index checks of the knowledge base.
#include <spdlog/spdlog.h>

#include "commands/kb.hpp"
#include "commands/llm_config.hpp"
#include "json/json_write.hpp"
#include "llm/embed.hpp"
#include "llm/readiness.hpp"
#include "misc/pathguard.hpp"
#include "store/kb/maint.hpp"
#include "store/kb/search.hpp"
#include "store/kb/text.hpp"
#include "store/kb/vectors.hpp"
#include "store/reading/extract.hpp"
#include "store/records/company.hpp"
#include "store/records/op_log.hpp"
#include "store/records/tender.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::commands {

namespace {

// The op-log detail of an added document.
struct AddDetail {
    uint64_t chunks = 0;
    std::string status;
};
VORLA_JSON_RECORD(AddDetail, "AddDetail", json::req("chunks", &AddDetail::chunks), json::req("status", &AddDetail::status))

}  // namespace

namespace kb = store::kb;
namespace fs = std::filesystem;
using store::job::KbDocProgress;

namespace {

// Follows the sentence that says why no text came out.
constexpr const char* kScannedAdvice = "\n可先到「解析结果」页识别这些扫描页（默认本机识别、免费），或改上传文字版 PDF / Word";

void warn(const std::string& msg) { spdlog::warn("[{}] {}", kLogTarget, msg); }

// The embeddings of texts in batches of 16, appended in order; the first
// failing batch ends the run with its error.
Result<std::vector<std::vector<float>>> embed_in_batches(
    const llm::CallCtx& ctx, const llm::LlmConfig& cfg, const std::vector<std::string>& texts,
    const std::function<Status(size_t done)>& before_batch = {},
    const std::function<void(size_t done)>& after_batch = {}) {
    std::vector<std::vector<float>> out;
    for (size_t i = 0; i < texts.size(); i += kEmbedBatch) {
        if (before_batch) VORLA_CHECK(before_batch(out.size()));
        std::vector<std::string> batch(texts.begin() + static_cast<std::ptrdiff_t>(i),
                                       texts.begin() + static_cast<std::ptrdiff_t>(std::min(texts.size(), i + kEmbedBatch)));
        VORLA_TRY(auto vecs, llm::embed(ctx, cfg, batch));
        // One model answers one length: a batch whose vectors differ from the
        // earlier batches' could never be compared with them.
        if (!out.empty() && !vecs.empty() && vecs.front().size() != out.front().size())
            return err(llm::embed_service_name(cfg) + "前后返回的向量长短不一（" +
                       std::to_string(out.front().size()) + " 维与 " + std::to_string(vecs.front().size()) +
                       " 维），响应无法使用");
        for (auto& v : vecs) out.push_back(std::move(v));
        if (after_batch) after_batch(out.size());
    }
    return out;
}

std::string doc_name_of(const fs::path& canonical) {
    std::string name = canonical.filename().string();
    if (name.empty() || !util::utf8_valid(name)) return "未命名文档";
    return name;
}

Result<std::string> document_text(const fs::path& stored) {
    if (kb::is_text_file(stored)) {
        VORLA_TRY(std::string text, kb::read_text_file(stored));
        if (util::is_blank(text)) return err("文本文件是空的，没有可入库的内容");
        return text;
    }
    VORLA_TRY(auto doc, store::extract::extract_document(stored));
    std::string text;
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        if (i) text += '\n';
        text += doc.pages[i].text;
    }
    if (util::is_blank(text)) return err("未抽取到文本：" + store::tender::no_text_sentence(doc) + kScannedAdvice);
    return text;
}

}  // namespace

Result<kb::KbDoc> kb_add_document(const store::AppDb& db, const std::string& file_path,
                                  std::optional<int64_t> company_id, bool confirm_cost) {
    namespace pg = misc::pathguard;
    VORLA_TRY(fs::path canonical, pg::guard_read_file(file_path, {"pdf", "ofd", "docx", "doc", "txt", "md"}, "知识库入库"));
    VORLA_TRY(std::string stored, kb::copy_into_knowledge(canonical));
    std::string name = doc_name_of(canonical);
    VORLA_TRY(std::string text, document_text(stored));
    auto chunks = kb::chunk_text(text, kb::kChunkSize, kb::kChunkOverlap);
    if (chunks.empty()) return err("切片为空，无法入库");

    // Everything that can refuse comes before the first row is written.
    if (company_id) {
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(auto found, store::company::get_company(g.get(), *company_id));
        if (!found) return err("所选企业不存在或已删除");
    }
    VORLA_TRY(llm::LlmConfig cfg, load_llm_config(db));
    const std::string model = util::trim_ws_copy(cfg.embedModel);

    std::string status = "chunked";
    std::vector<std::vector<float>> vectors;
    if (llm::embed_ready(cfg)) {
        const auto estimate = kb::embed_estimate(chunks, kEmbedBatch);
        if (estimate.needs_confirm && !confirm_cost) {
            // Nothing of this try is kept: the confirmed call copies the file again.
            std::error_code ec;
            fs::remove(stored, ec);
            return err(std::string(kEmbedConfirmMarker) + kb::embed_confirm_text(estimate, name, model));
        }
        std::vector<std::string> texts;
        texts.reserve(chunks.size());
        for (const auto& c : chunks) texts.push_back(c.content);
        llm::CallCtx ctx;
        ctx.scene = llm::CallScene::of("kb");
        auto r = embed_in_batches(ctx, cfg, texts);
        if (!r.ok()) {
            warn("入库向量化失败，状态停在 chunked（可在知识库页「重建索引」重试）：" + r.error());
        } else if (r->size() == chunks.size()) {
            vectors = std::move(r).value();
            status = "ready";
        }
    }

    // One transaction: the document appears whole or not at all.
    VORLA_TRY(auto g, db.conn());
    store::Conn& c = g.get();
    VORLA_TRY(store::Tx tx, store::Tx::begin(c));
    VORLA_TRY(int64_t id, kb::insert_doc(c, name, stored));
    if (company_id) VORLA_CHECK(kb::set_doc_company(c, id, company_id));
    VORLA_CHECK(kb::insert_chunk_rows(c, id, chunks));
    if (!vectors.empty()) VORLA_CHECK(kb::write_embedding_rows(c, id, vectors, model));
    VORLA_CHECK(kb::set_doc_status(c, id, status, static_cast<int64_t>(chunks.size())));
    const AddDetail detail{chunks.size(), status};
    (void)store::op_log::write(c, "kb.add", name, ipc::json::to_text(detail), std::nullopt);
    VORLA_CHECK(tx.commit());
    return kb::get_doc(c, id);
}

VORLA_JSON_DEFINE_WRITE(RevectorizeOutcome, "RevectorizeOutcome",
                        json::req("cancelled", &RevectorizeOutcome::cancelled),
                        json::req("docs", &RevectorizeOutcome::docs),
                        json::req("chunks", &RevectorizeOutcome::chunks),
                        json::req("failed", &RevectorizeOutcome::failed),
                        json::req("model", &RevectorizeOutcome::model),
                        json::req("error", &RevectorizeOutcome::error))

VORLA_JSON_DEFINE_WRITE(KbIndexStatus, "KbIndexStatus",
                        json::req("index", &KbIndexStatus::index),
                        json::req("embedReady", &KbIndexStatus::embed_ready),
                        json::req("embedBlocker", &KbIndexStatus::embed_blocker),
                        json::req("embedModel", &KbIndexStatus::embed_model),
                        json::req("embedBaseUrl", &KbIndexStatus::embed_base_url))

VORLA_JSON_DEFINE_WRITE(KbFtsHealthAnswer, "KbFtsHealthAnswer",
                        json::req("ok", &KbFtsHealthAnswer::ok),
                        json::req("chunks", &KbFtsHealthAnswer::chunks),
                        json::req("probeHit", &KbFtsHealthAnswer::probe_hit),
                        json::req("message", &KbFtsHealthAnswer::message))

namespace {

struct RevecWork {
    const store::AppDb& db;
    const llm::LlmConfig& cfg;
    const std::string& model;
    store::job::CancelFlag cancel;
    const KbProgressFn& progress;
    RevectorizeOutcome out;

    void send(KbDocProgress p) {
        if (progress) progress(std::move(p));
    }
    Status check_cancel() {
        if (cancel && cancel->load(std::memory_order_acquire)) return err(store::job::kCancelledMarker);
        return {};
    }

    Status run(std::optional<int64_t> doc_id) {
        send(KbDocProgress::make("scanning", model, "正在统计待重建的文档…", 1));
        std::vector<kb::KbDoc> docs;
        {
            VORLA_TRY(auto g, db.conn());
            if (doc_id) {
                VORLA_TRY(auto d, kb::get_doc(g.get(), *doc_id));
                docs.push_back(std::move(d));
            } else {
                VORLA_TRY(docs, kb::list_docs(g.get()));
            }
        }
        const uint32_t total = static_cast<uint32_t>(docs.size());
        const uint32_t div = std::max<uint32_t>(total, 1);
        llm::CallCtx ctx;
        ctx.scene = llm::CallScene::of("kb");
        for (uint32_t k = 1; k <= total; ++k) {
            const auto& doc = docs[k - 1];
            VORLA_CHECK(check_cancel());
            const uint32_t base = (k - 1) * 98 / div + 1;
            std::vector<std::string> texts;
            {
                VORLA_TRY(auto g, db.conn());
                VORLA_TRY(texts, kb::doc_chunk_texts(g.get(), doc.id));
            }
            if (texts.empty()) continue;
            const uint32_t n = static_cast<uint32_t>(texts.size());
            KbDocProgress start = KbDocProgress::make(
                "embedding", model, "正在为《" + doc.name + "》重建索引（" + std::to_string(n) + " 段）", base);
            start.docIndex = k;
            start.docTotal = total;
            start.docName = doc.name;
            start.chunkTotal = n;
            send(start);
            auto vecs = embed_in_batches(
                ctx, cfg, texts, [&](size_t) { return check_cancel(); },
                [&](size_t done) {
                    KbDocProgress p = start;
                    p.chunkDone = static_cast<uint32_t>(done);
                    p.message = "《" + doc.name + "》" + std::to_string(done) + "/" + std::to_string(n) + " 段";
                    p.percent = base + static_cast<uint32_t>((done * 98 / div) / std::max<uint32_t>(n, 1));
                    send(p);
                });
            if (!vecs.ok()) {
                if (store::job::is_cancelled_error(vecs.error())) return vecs.take_err();
                warn("《" + doc.name + "》重建索引失败，跳过：" + vecs.error());
                ++out.failed;
                if (out.error.empty()) out.error = "《" + doc.name + "》：" + vecs.error();
                continue;
            }
            if (vecs->size() != n) {
                ++out.failed;
                if (out.error.empty()) out.error = "《" + doc.name + "》：嵌入服务返回的向量条数与切片数不一致";
                continue;
            }
            VORLA_CHECK(check_cancel());
            {
                VORLA_TRY(auto g, db.conn());
                store::Conn& c = g.get();
                // Vectors and status together, so a document is never half rebuilt.
                VORLA_TRY(store::Tx tx, store::Tx::begin(c));
                VORLA_CHECK(kb::write_embedding_rows(c, doc.id, *vecs, model));
                VORLA_CHECK(kb::set_doc_status(c, doc.id, "ready", n));
                VORLA_CHECK(tx.commit());
            }
            ++out.docs;
            out.chunks += n;
        }
        return {};
    }
};

}  // namespace

Result<RevectorizeOutcome> kb_revectorize(const store::AppDb& db, store::job::KbJobs& jobs,
                                          std::optional<int64_t> doc_id, const KbProgressFn& progress) {
    VORLA_TRY(llm::LlmConfig cfg, load_llm_config(db));
    if (auto why = llm::embed_blocker(cfg)) return err("无法重建索引：" + *why);
    const std::string model = util::trim_ws_copy(cfg.embedModel);
    const int64_t key = doc_id.value_or(0);
    VORLA_TRY(store::job::CancelFlag flag, jobs.begin(key));
    store::job::JobGuard guard(jobs, key);
    RevecWork work{db, cfg, model, flag, progress, {}};
    work.out.model = model;
    Status st = work.run(doc_id);
    if (st.ok()) {
        KbDocProgress p = KbDocProgress::make(
            "done", model,
            "已重建 " + std::to_string(work.out.docs) + " 篇文档、" + std::to_string(work.out.chunks) + " 段索引", 100);
        p.docIndex = p.docTotal = work.out.docs;
        work.send(p);
        return work.out;
    }
    if (store::job::is_cancelled_error(st.error())) {
        work.send(KbDocProgress::make("cancelled", model, "已停止重建（已完成的部分保留）", 0));
        RevectorizeOutcome r;
        r.cancelled = true;
        r.model = model;
        return r;
    }
    work.send(KbDocProgress::make("failed", model, st.error(), 0));
    return err(st.error());
}

Result<kb::KbSearchResult> kb_search(const store::AppDb& db, const std::string& query, std::optional<uint64_t> top_k) {
    std::string q = util::trim_ws_copy(query);
    if (q.empty()) return kb::KbSearchResult{};
    VORLA_TRY(llm::LlmConfig cfg, load_llm_config(db));
    const std::string model = util::trim_ws_copy(cfg.embedModel);
    std::vector<float> qvec;
    if (!llm::embed_blocker(cfg)) {
        llm::CallCtx ctx;
        ctx.scene = llm::CallScene::of("kb_search");
        auto r = llm::embed(ctx, cfg, {q});
        if (!r.ok()) warn("检索的向量化失败，退化为关键词检索：" + r.error());
        else if (!r->empty()) qvec = std::move(r->front());
    }
    const size_t k = top_k ? static_cast<size_t>(std::min<uint64_t>(*top_k, 1000)) : 5;
    // A private connection: the shared lock stays free while vectors are scored.
    return with_private_conn(db, [&](store::Conn& c) -> Result<kb::KbSearchResult> {
        std::shared_ptr<const kb::VectorMatrix> m;
        if (!qvec.empty()) {
            std::string key = db.path() ? db.path()->string() : std::string(":memory:");
            VORLA_TRY(std::string fp, kb::chunks_fingerprint(c));
            VORLA_TRY(m, kb::cached_matrix(key, fp, model, static_cast<uint32_t>(qvec.size()), [&] {
                return kb::load_vector_matrix(c, model, static_cast<uint32_t>(qvec.size()));
            }));
        }
        return kb::hybrid_search(c, qvec, q, k, model, std::nullopt, m.get());
    });
}

Result<KbIndexStatus> kb_index_status(const store::AppDb& db) {
    VORLA_TRY(llm::LlmConfig cfg, load_llm_config(db));
    auto why = llm::embed_blocker(cfg);
    const std::string model = util::trim_ws_copy(cfg.embedModel);
    kb::IndexCounts k;
    {
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(k, kb::index_counts(g.get(), model));
    }
    KbIndexStatus s;
    s.index = std::move(k);
    s.embed_ready = !why.has_value();
    s.embed_blocker = why.value_or("");
    s.embed_model = model;
    std::string base = util::trim_ws_copy(cfg.embedBaseUrl);
    s.embed_base_url = base.empty() ? util::trim_ws_copy(cfg.baseUrl) : base;
    return s;
}

Result<KbFtsHealthAnswer> kb_fts_health(const store::AppDb& db) {
    return with_private_conn(db, [](store::Conn& c) -> Result<KbFtsHealthAnswer> {
        VORLA_TRY(kb::FtsHealth h, kb::fts_health(c));
        return KbFtsHealthAnswer{h.ok, h.chunks, h.ok, std::move(h.message)};
    });
}

Result<int64_t> kb_fts_rebuild(const store::AppDb& db) {
    return with_private_conn(db, [](store::Conn& c) { return kb::fts_rebuild(c); });
}

}  // namespace telka_desktop_lib::commands
