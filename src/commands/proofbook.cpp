// Commands of the proof book: the candidate list, building a chapter from the
// picks, and the automatic insertion into a bid body. Scans are read and pages
// rendered on the blocking pool without the database lock.
#include <spdlog/spdlog.h>

#include "ipc/dispatch.hpp"
#include "ipc/progress.hpp"
#include "jobs/pools.hpp"
#include "json/json_write.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/snapshot.hpp"
#include "store/bid/titles.hpp"
#include "store/database/mod.hpp"
#include "store/proofbook/proofbook.hpp"

namespace telka_desktop_lib::commands {

namespace pb = store::proofbook;

struct ProofBuildResult {
    std::string html;
    std::uint64_t images = 0;
    std::vector<std::string> warnings;
};
VORLA_JSON_DECLARE_WRITE(ProofBuildResult)
VORLA_JSON_DEFINE_WRITE(ProofBuildResult, "ProofBuildResult", json::req("html", &ProofBuildResult::html),
                        json::req("images", &ProofBuildResult::images),
                        json::req("warnings", &ProofBuildResult::warnings))

struct ProofAutoResult {
    std::string content;
    std::int64_t version = 0;
    std::uint64_t images = 0;
    std::vector<std::string> placed, appended, warnings;
};
VORLA_JSON_DECLARE_WRITE(ProofAutoResult)
VORLA_JSON_DEFINE_WRITE(ProofAutoResult, "ProofAutoResult", json::req("content", &ProofAutoResult::content),
                        json::req("version", &ProofAutoResult::version), json::req("images", &ProofAutoResult::images),
                        json::req("placed", &ProofAutoResult::placed),
                        json::req("appended", &ProofAutoResult::appended),
                        json::req("warnings", &ProofAutoResult::warnings))

// Runs `fn` on the blocking pool; a thrown failure becomes the task error text.
template <class T, class F>
Result<T> on_pool(F&& fn) {
    try {
        return ipc::run_blocking([&]() -> Result<T> {
            try {
                return fn();
            } catch (const std::exception& e) {
                return err("读取证明材料任务异常: " + std::string(e.what()));
            }
        });
    } catch (const std::exception& e) {
        return err("读取证明材料任务异常: " + std::string(e.what()));
    }
}

pb::RenderedProofs run_proof_auto_job(const std::vector<pb::PickedMaterial>& picked,
                                      const std::optional<ipc::Channel>& channel) {
    pb::RenderedProofs out;
    std::size_t n = picked.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& m = picked[i];
        std::uint32_t percent = static_cast<std::uint32_t>(std::min<std::size_t>(100, (i + 1) * 100 / std::max<std::size_t>(n, 1)));
        if (channel)
            (void)ipc::send_step_progress(
                *channel, store::job::StepProgress::make("proof", static_cast<std::uint32_t>(i + 1),
                                                         static_cast<std::uint32_t>(n),
                                                         "正在排第 " + std::to_string(i + 1) + "/" + std::to_string(n) +
                                                             " 份：" + m.title,
                                                         percent));
        auto files = pb::proof_file_images(m.path, m.max_pages);
        if (!files.ok()) {
            out.warnings.push_back(m.title + "：" + files.error());
            out.items.emplace_back(m.title, std::vector<pb::ProofImage>{});
            continue;
        }
        if (files->warning) out.warnings.push_back(m.title + "：" + *files->warning);
        out.items.emplace_back(m.title, std::move(files->images));
    }
    return out;
}

namespace {

constexpr std::string_view kProofSeal = "data-seal=\"proof\"";

ProofAutoResult refused(std::string warning) {
    ProofAutoResult r;
    r.warnings.push_back(std::move(warning));
    return r;
}

Result<ProofAutoResult> proof_auto(const store::AppDb& db, std::int64_t project_id, const std::string& doc_type,
                                   const std::optional<ipc::Channel>& channel) {
    std::int64_t doc_id = 0;
    std::vector<pb::ProofCandidate> chosen;
    std::vector<pb::PickedMaterial> picked;
    std::vector<std::string> choice_warnings;
    {
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(auto doc, store::bid::get_or_create(g.get(), project_id, doc_type));
        if (doc.content.find(kProofSeal) != std::string::npos)
            return refused("正文里已有证明材料，没有重复插入（要重排请先删掉再点）");
        doc_id = doc.id;
        VORLA_TRY(auto sel, pb::auto_select(g.get(), project_id, store::dedup::html_to_text(doc.content)));
        std::vector<std::string> keys;
        for (const auto& c : sel.candidates) keys.push_back(c.key);
        VORLA_TRY(picked, pb::resolve_picked_materials(g.get(), project_id, keys));
        chosen = std::move(sel.candidates);
        choice_warnings = std::move(sel.warnings);
    }
    VORLA_TRY(auto rendered, on_pool<pb::RenderedProofs>([&]() -> Result<pb::RenderedProofs> {
                  return run_proof_auto_job(picked, channel);
              }));
    std::vector<std::string> warnings = rendered.warnings;
    warnings.insert(warnings.end(), choice_warnings.begin(), choice_warnings.end());

    VORLA_TRY(auto g, db.conn());
    VORLA_TRY(auto doc, store::bid::get(g.get(), doc_id));
    if (doc.content.find(kProofSeal) != std::string::npos) return refused("正文里已有证明材料，没有重复插入");
    VORLA_TRY(auto placement, pb::place_proof_blocks(g.get(), doc.content, chosen, rendered));
    ProofAutoResult r;
    r.warnings = std::move(warnings);
    if (placement.images == 0) return r;
    if (auto pin = store::snapshot::pin_current(g.get(), doc_id, "自动插入证明材料前", 2); !pin.ok())
        spdlog::warn("[telka_desktop_lib::commands] 插入证明材料前存版本失败（继续）：{}", pin.error());
    VORLA_TRY(std::int64_t version,
              store::bid::save_content(g.get(), doc_id, placement.content, doc.version, store::bid::kReasonManual));
    VORLA_TRY(auto saved, store::bid::get(g.get(), doc_id));
    r.content = std::move(saved.content);
    r.version = version;
    r.images = placement.images;
    r.placed = std::move(placement.placed);
    r.appended = std::move(placement.appended);
    return r;
}

}  // namespace

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::ipc {

void register_proofbook_handlers(Registry& reg) {
    namespace pb = store::proofbook;
    reg.add("bid_proof_candidates", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(auto list, pb::proof_candidates(g.get(), project_id));
        pb::sort_for_display(list);
        return reply(list);
    });
    reg.add("bid_proof_build", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto keys, c.arg<std::vector<std::string>>("keys"));
        std::vector<pb::PickedMaterial> picked;
        {
            VORLA_TRY(auto g, db->conn());
            VORLA_TRY(picked, pb::resolve_picked_materials(g.get(), project_id, keys));
        }
        VORLA_TRY(auto rendered, commands::on_pool<pb::RenderedProofs>([&]() -> Result<pb::RenderedProofs> {
                      return pb::render_picked_materials(picked);
                  }));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(auto chapter, pb::build_proof_html(g.get(), rendered));
        commands::ProofBuildResult r{std::move(chapter.html), chapter.images, std::move(chapter.warnings)};
        return reply(r);
    });
    reg.add("bid_proof_auto", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto doc_type, c.arg<std::string>("docType"));
        VORLA_TRY(auto ch, c.channel());
        return reply(commands::proof_auto(*db, project_id, doc_type, std::optional<ipc::Channel>(ch)));
    });
}

}  // namespace telka_desktop_lib::ipc
