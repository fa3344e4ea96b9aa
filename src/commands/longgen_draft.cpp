// Drafting a chapter plan: the first-level chapters (the document's outline, the
// nine standard chapters, or the model), then each chapter's detailed outline by
// the model, three chapters at a time, pages spread by weight, plan and units stored.
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <future>

#include <spdlog/spdlog.h>

#include "commands/bid_plan.hpp"
#include "commands/llm_config.hpp"
#include "commands/longgen.hpp"
#include "commands/longgen_job.hpp"
#include "json/json_write.hpp"
#include "llm/prompts.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/brief.hpp"
#include "store/bid/gen.hpp"
#include "store/bid/titles.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::longgen {

namespace sl = store::longgen;
namespace json = ipc::json;

VORLA_JSON_DEFINE_WRITE(DraftResult, "DraftResult", json::req("plan", &DraftResult::plan),
                        json::req("warnings", &DraftResult::warnings))

namespace {

constexpr std::size_t kChunk = 3;

const std::string& chapter_plan_system() {
    static const std::string s =
        std::string(
            "你是资深的投标技术标（施工组织设计 / 技术方案）编制专家。根据用户给出的招标文件要求与评分办法，为技术标排定**一级章节**，并给每章一个相对篇幅权重。\n"
            "【规则】\n"
            "① 招标文件规定了技术部分的目录 / 组成 / 编排顺序的（常见形式是「目录索引表」「评审资料」表格里的编号条目），一级章节**必须逐条对应、名称照抄、顺序不变、不得删减**；原文没覆盖但评分办法要考的内容（如「对工程现状的了解与认识」），作为单独一章放在最前面。附表 / 附图（施工设备表、劳动力计划表、进度网络图、施工总平面图、临时用地表等）**不单独成章**，由细纲阶段放进最贴切的章。\n"
            "② 招标文件没规定目录的，按评分办法的技术评分项排，每个评分项至少落在一章里。\n"
            "③ 只排技术标：报价、商务条款、资格证明、业绩、人员证书类评分项不进技术标。\n"
            "④ 权重按该章对应评分项的分值与工作量给（1–10 的数字），施工方案、质量、安全这类正文量大的章权重高，附表、承诺类的章权重低。\n"
            "【输出】只返回 JSON：{\"chapters\":[{\"title\":\"章名（不带「第X章」）\",\"weight\":数字}]}\n") +
        std::string(llm::prompts::DATA_NOT_INSTRUCTIONS);
    return s;
}

const std::string& outline_system() {
    static const std::string s =
        std::string(
            "你是资深的投标技术标（施工组织设计 / 技术方案）编制专家，正在为技术标的**某一章**排细纲。\n"
            "【规则】\n"
            "① 细纲要**贴合本项目**：工程内容、专业构成、现场条件、工期与评分点里出现的具体事项都要有对应小节，不要只列放之四海皆准的通用标题。\n"
            "② 二级标题 3–10 个，每个二级下 2–8 个三级标题；三级标题的总数尽量接近用户给的数量。标题要具体（「结构加固施工方案」下写「增大截面加固」「粘钢加固」「碳纤维加固」「植筋」，而不是「施工准备」「施工方法」）。\n"
            "③ 只写本章该写的内容，其它章已经覆盖的主题不要重复排（用户会给出全书的章目录）。\n"
            "④ 每个标题给一个相对篇幅权重（1–10），重点、难点、评分点直接考到的权重高。\n"
            "⑤ 标题不要带序号，序号由系统编排；标题不超过 24 个字。\n"
            "⑥ 招标文件要求的附表 / 附图（用户给的原文里会列出）与本章主题相关的，作为本章的二级标题列出（名称照抄原文），其它章的不要排进来。\n"
            "【输出】只返回 JSON：{\"sections\":[{\"title\":\"二级标题\",\"weight\":数字,\"children\":[{\"title\":\"三级标题\",\"weight\":数字}]}]}\n") +
        std::string(llm::prompts::DATA_NOT_INSTRUCTIONS);
    return s;
}

std::string whole_pages_even(double pages) {
    std::fesetround(FE_TONEAREST);
    double r = std::nearbyint(pages);
    if (!std::isfinite(r)) r = 0;
    return std::to_string(static_cast<long long>(r));
}

std::uint32_t draft_max_tokens(std::optional<std::uint32_t> max_output) {
    return std::clamp<std::uint32_t>(max_output.value_or(4096), 1024, 6000);
}

struct DraftCall {
    const llm::LlmConfig* cfg = nullptr;
    llm::CallCtx ctx;
    std::atomic<bool> never{false};
};

// One request tried at most twice, the second time only when the reply cannot be read.
Result<std::vector<OutlineNode>> ask_outline(DraftCall& call, const std::string& system, const std::string& user,
                                             Result<std::vector<OutlineNode>> (*parse)(std::string_view)) {
    llm::ChatRequest req;
    req.temperature = 0.3f;
    req.json_mode = true;
    req.max_tokens = draft_max_tokens(call.cfg->limits.maxOutput);
    std::vector<llm::ChatMessage> messages = {{"system", system}, {"user", user}};
    std::string last;
    for (int attempt = 0; attempt < 2; ++attempt) {
        VORLA_TRY(auto reply, chat_cancellable(call.ctx, *call.cfg, messages, req, call.never));
        auto parsed = parse(reply.content);
        if (parsed.ok()) return parsed;
        last = parsed.error();
    }
    return err(last);
}

void send(const PlanProgress& progress, std::string message, std::uint32_t percent) {
    if (!progress) return;
    store::job::GenProgress p;
    p.phase = "planning";
    p.message = std::move(message);
    p.percent = std::min<std::uint32_t>(percent, 100);
    progress(std::move(p));
}

struct DraftState {
    const JobEnv* env = nullptr;
    const DraftArgs* args = nullptr;
    std::int64_t doc_id = 0;
    std::optional<LongGenPlan> existing;
    LongGenBrief brief;
    std::uint32_t chars_per_page = 800;
    std::vector<std::string> outline_titles;
};

Result<DraftResult> draft_plan(DraftState& ds, DraftCall& call, const PlanProgress& progress) {
    const DraftArgs& a = *ds.args;
    const auto total = static_cast<std::uint32_t>(a.total_pages);
    std::vector<OutlineNode> chapters;
    if (a.chapter_only) {
        if (!ds.existing) return err("还没有细纲，不能只重排一章");
        chapters = ds.existing->chapters;
    } else if (a.keep_chapters && !ds.outline_titles.empty()) {
        for (const auto& t : ds.outline_titles) chapters.push_back(OutlineNode{t, 1, 0, false, {}});
    } else if (store::techreq::default_chapters(ds.brief.tender_lines)) {
        send(progress, "招标文件用的是广东标准技术评分表，按 9 个评分项排章…", 5);
        for (const auto& sc : standard_chapters()) chapters.push_back(OutlineNode{sc.name, sc.weight, 0, false, {}});
    } else {
        send(progress, "正在按招标文件目录与评分办法排一级章节…", 5);
        std::string extra;
        if (ds.brief.skill)
            extra = store::skills::must_write_block(*ds.brief.skill, ds.brief.doc_type, std::nullopt);
        extra = store::brief::join_texts(extra, ds.brief.brief_block);
        std::vector<const store::gen::PlanItem*> all;
        auto plan_items = commands::plan_items(ds.brief.scoring_items);
        for (const auto& it : plan_items) all.push_back(&it);
        const std::string user = llm::prompts::plan_user_prompt(
            ds.brief.basics_block, store::gen::format_item_lines(all), sl::directory_excerpt(ds.brief.tender_lines, 6000),
            extra, total);
        auto got = ask_outline(call, chapter_plan_system(), user, &sl::parse_chapters_reply);
        if (!got.ok()) {
            const std::string& e = got.error();
            bool read_error = e == "模型没有返回 JSON" || e == "模型返回的章节为空" || e.rfind("章节 JSON 解析失败：", 0) == 0;
            return err(read_error ? "一级章节没排出来：" + e : e);
        }
        chapters = std::move(*got);
    }
    sl::number_chapters(chapters);
    sl::distribute_pages(chapters, total);

    LongGenPlan plan;
    plan.doc_id = ds.doc_id;
    plan.total_pages = total;
    plan.chars_per_page = ds.chars_per_page;
    plan.chapters = chapters;
    std::vector<std::vector<std::int64_t>> chapter_ids;
    {
        VORLA_TRY(auto g, ds.env->db->conn());
        VORLA_TRY(auto saved, sl::save_plan_row(g.get(), plan));
        (void)saved;
    }
    {
        VORLA_TRY(auto g, ds.env->db->conn());
        VORLA_TRY(auto dp, commands::doc_gen_plan(g.get(), a.project_id, a.doc_type));
        for (const auto& s : dp.second.sections) chapter_ids.push_back(s.scoring_ids);
    }
    const std::string excerpt = sl::directory_excerpt(ds.brief.tender_lines, 2500);
    std::string chapter_list;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        if (i) chapter_list += "\n";
        chapter_list += chapters[i].title + "（约 " + whole_pages_even(chapters[i].pages) + " 页）";
    }
    std::vector<std::size_t> todo;
    if (a.chapter_only) {
        if (*a.chapter_only >= chapters.size()) return err("章序号 " + std::to_string(*a.chapter_only) + " 超出范围");
        todo.push_back(static_cast<std::size_t>(*a.chapter_only));
    } else {
        for (std::size_t i = 0; i < chapters.size(); ++i) todo.push_back(i);
    }
    std::vector<std::string> warnings, causes;
    const std::size_t n_todo = todo.size();
    std::size_t done = 0, drafted = 0;
    auto build_user = [&](std::size_t c) {
        const OutlineNode& ch = chapters[c];
        static const std::vector<std::int64_t> kNone;
        const auto& ids = c < chapter_ids.size() ? chapter_ids[c] : kNone;
        const std::string scoring = chapter_scoring_block(ds.brief.scoring_items, ids, ch.title);
        const std::string cleaned = sl::clean_title(ch.title);
        const std::string clauses = excerpt + "\n" + unit_tender_clauses(ds.brief, {cleaned}, 2000);
        std::string must;
        if (ds.brief.skill) must = store::skills::must_write_block(*ds.brief.skill, ds.brief.doc_type, ch.title);
        const std::string extra = store::brief::join_texts(must, ds.brief.brief_block);
        double want = std::round(ch.pages * 0.25);
        if (!std::isfinite(want) || want < 2) want = 2;
        llm::prompts::OutlinePromptInput in;
        in.basics = ds.brief.basics_block;
        in.materials = ds.brief.materials_digest;
        in.clauses = clauses;
        in.chapter_list = chapter_list;
        in.chapter_scoring = scoring;
        in.extra = extra;
        in.chapter_title = ch.title;
        in.pages = ch.pages;
        in.heading_count = static_cast<std::uint64_t>(want);
        return llm::prompts::outline_user_prompt(in);
    };
    for (std::size_t start = 0; start < n_todo; start += kChunk) {
        std::vector<std::size_t> chunk(todo.begin() + static_cast<std::ptrdiff_t>(start),
                                       todo.begin() + static_cast<std::ptrdiff_t>(std::min(n_todo, start + kChunk)));
        std::vector<std::future<Result<std::vector<OutlineNode>>>> calls;
        for (std::size_t c : chunk) {
            std::string user = build_user(c);
            calls.push_back(std::async(std::launch::async, [&call, user = std::move(user)] {
                return ask_outline(call, outline_system(), user, &sl::parse_sections_reply);
            }));
        }
        for (std::size_t k = 0; k < chunk.size(); ++k) {
            auto r = calls[k].get();
            ++done;
            OutlineNode& ch = chapters[chunk[k]];
            if (r.ok()) {
                ch.children = std::move(*r);
                ++drafted;
            } else {
                warnings.push_back("「" + ch.title + "」细纲没排出来（" + r.error() + "），可在面板里单独重排这一章");
                if (std::find(causes.begin(), causes.end(), r.error()) == causes.end()) causes.push_back(r.error());
            }
            send(progress, "已排好 " + std::to_string(done) + "/" + std::to_string(n_todo) + " 章的细纲",
                 static_cast<std::uint32_t>(done * 85 / std::max<std::size_t>(n_todo, 1) + 10));
        }
    }
    if (drafted == 0 && n_todo > 0) {
        // Not one chapter was outlined (no model, a dead server, a refused key): that is a failure, and the
        // plan the draft began from is put back rather than left as bare chapters.
        if (ds.existing) {
            VORLA_TRY(auto g, ds.env->db->conn());
            VORLA_TRY(auto restored, sl::save_plan_row(g.get(), *ds.existing));
            (void)restored;
        }
        std::string why;
        for (std::size_t i = 0; i < causes.size() && i < 3; ++i) why += (i ? "；" : "") + causes[i];
        spdlog::warn("[{}] 细纲没排出来：{} 章都失败：{}", kLogTarget, n_todo, why);
        return err(std::string("细纲没排出来：") + (n_todo == 1 ? "这一章" : std::to_string(n_todo) + " 章都") +
                   "没能从模型拿到细纲。原因：" + why);
    }
    sl::distribute_pages(chapters, total);
    plan.chapters = std::move(chapters);
    DraftResult out;
    {
        VORLA_TRY(auto g, ds.env->db->conn());
        VORLA_TRY(out.plan, sl::save_plan_row(g.get(), std::move(plan)));
        VORLA_TRY(auto n, sl::sync_units(g.get(), ds.doc_id, sl::plan_units(out.plan)));
        (void)n;
    }
    send(progress, "细纲已保存", 100);
    out.warnings = std::move(warnings);
    return out;
}

}  // namespace

Result<DraftResult> draft(const JobEnv& env, const DraftArgs& args, const PlanProgress& progress) {
    if (args.total_pages < 10 || args.total_pages > 2000) return err("目标页数请填 10–2000 页");
    DraftState ds;
    ds.env = &env;
    ds.args = &args;
    std::optional<sl::DraftMark> mark;
    {
        VORLA_TRY(auto g, env.db->conn());
        store::Conn& c = g.get();
        VORLA_TRY(auto doc, store::bid::get_or_create(c, args.project_id, args.doc_type));
        ds.doc_id = doc.id;
        ds.outline_titles = sl::outline_titles(doc.outline_json);
        VORLA_TRY(ds.existing, sl::load_plan(c, doc.id));
        VORLA_CHECK(page_limit_warning(c, args.project_id, static_cast<std::uint32_t>(args.total_pages),
                                       args.ignore_page_limit));
        VORLA_TRY(ds.brief, tender_brief(c, args.project_id, args.doc_type));
        // Marked before the registry is read; a job start registers before it reads the marks.
        if (!sl::draft_begin(doc.id)) return err(sl::kDraftBusyDraft);
        mark.emplace(doc.id);
        if (env.jobs->is_running(doc.id)) return err("这份标书正在生成中，请先停止再改细纲");
    }
    std::int64_t cpp = args.chars_per_page ? *args.chars_per_page
                                           : (ds.existing ? static_cast<std::int64_t>(ds.existing->chars_per_page) : 800);
    ds.chars_per_page = static_cast<std::uint32_t>(std::clamp<std::int64_t>(cpp, 200, 3000));
    VORLA_TRY(auto cfg, commands::load_llm_config(*env.db));
    DraftCall call;
    call.cfg = &cfg;
    call.ctx.scene = llm::CallScene::of("gen", args.project_id);
    return draft_plan(ds, call, progress);
}

}  // namespace telka_desktop_lib::longgen
