// One chunk of a tender parse: the model call that gives way to a cancel, the
// fall-back ladder (shrink on context overflow, one category at a time after a
// cut-off or unreadable reply), the diagnostics dump and the small labels.
#include <spdlog/spdlog.h>

#include <ctime>
#include <fstream>
#include <system_error>

#include "base/app_dir.hpp"
#include "llm/context.hpp"
#include "tender_parse/pipeline.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::tender_parse {

namespace {

// The three texts below are matched as substrings of an error message to choose the next step, so
// they must stay equal to the wording the model layer puts into its errors; a mismatch would send
// a cut-off or an overflow down the plain failure path.
constexpr const char* kChunkLog = "telka_desktop_lib::commands";
constexpr std::string_view kCutOff = "模型输出被截断(finish_reason=length)";
constexpr std::string_view kContext = "输入超出模型上下文窗口";
constexpr std::string_view kAccount = "模型账户不可用";
// Counted in characters, not bytes: a text of this length or shorter is not halved again.
constexpr std::uint64_t kShrinkFloor = 2000;

bool chunk_has(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

std::string chunk_no(const store::chunk::TextChunk& c) {
    return std::to_string(c.index) + "/" + std::to_string(c.total);
}

std::vector<llm::ChatMessage> to_chat(const std::vector<store::parse::PromptMessage>& in) {
    std::vector<llm::ChatMessage> out;
    out.reserve(in.size());
    for (const auto& m : in) out.push_back({m.role, m.content});
    return out;
}

// Appends and sums instead of replacing, so the replies of the category-by-category retry can all
// be gathered into one target.
void add_parsed(ChunkItems& into, store::parse::ParsedReply&& p) {
    for (auto& it : p.items) into.items.push_back(std::move(it));
    for (auto& n : p.notes) into.notes.push_back(std::move(n));
    into.verified += p.verified;
    into.dropped += p.dropped;
    into.paged += p.paged;
}

// Anchors that occur only after `kept` characters of the chunk text.
std::vector<std::uint32_t> tail_only_pages(std::string_view text, std::size_t kept_bytes) {
    // The split is given in bytes and has to fall on a character boundary; the caller gets it from
    // the size of a prefix cut by characters.
    auto head = store::parse::anchor_text(text.substr(0, kept_bytes));
    auto tail = store::parse::anchor_text(text.substr(kept_bytes));
    std::optional<std::uint32_t> last_head;
    for (auto p : head.pages)
        if (p) last_head = p;
    std::vector<std::uint32_t> out;
    for (auto p : tail.pages) {
        // A page that also stands in the kept half was at least partly sent and is left out: with
        // 7 as the last anchor of the head, tail anchors 7, 8, 8, 9 give 8, 9. If the head has no
        // anchor, the anchors of the tail all count. The comparison relies on anchors rising
        // through the text.
        if (!p || (last_head && *p <= *last_head)) continue;
        if (out.empty() || out.back() != *p) out.push_back(*p);
    }
    return out;
}

}  // namespace

Result<std::string> chat_with_cancel(const llm::LlmConfig& cfg, const std::vector<llm::ChatMessage>& messages,
                                     const llm::ChatRequest& req, const ParseJob& job,
                                     std::optional<std::int64_t> project) {
    if (job.cancelled()) return err(store::job::kCancelledMarker);
    llm::CallCtx ctx;
    ctx.scene = llm::CallScene::of("parse", project);
    // The HTTP exchange polls this flag and closes its connection when it is raised.
    ctx.cancel = job.cancel ? job.cancel.get() : nullptr;
    auto r = llm::chat_untruncated(ctx, cfg, messages, req);
    // Checked before the call's own error, because raising the flag closes the connection and the
    // failure that follows would otherwise be reported as a fault of the model service.
    if (job.cancelled()) return err(store::job::kCancelledMarker);
    if (!r.ok()) return err(r.error());
    return std::move(r->content);
}

// Picks the wording for a warning and does not steer the retry. An explicit cut-off error wins;
// otherwise more opening than closing braces are taken as a cut-off, as in {"items":[{"a":1} with
// two against one. Braces inside strings are counted too.
std::string failure_class(std::string_view last_error, std::string_view last_raw) {
    if (chunk_has(last_error, kCutOff)) return "输出被截断";
    if (util::is_blank(last_raw)) return "返回内容不是合法 JSON";
    std::size_t open = 0, close = 0;
    for (char ch : last_raw) {
        if (ch == '{') ++open;
        else if (ch == '}') ++close;
    }
    return open > close ? "输出被截断" : "返回内容不是合法 JSON";
}

// An error is returned for a cancel alone. Other failures end up as text in out.result, so the
// caller can go on with the remaining chunks and still gets the call count and the unsent figures.
Result<ChunkExtraction> extract_chunk(const store::chunk::TextChunk& chunk, const ChunkSettings& s,
                                      const ParseJob& job, std::vector<std::string>& warnings) {
    ChunkExtraction out;
    std::string text = chunk.text;
    std::string last_error, last_raw;
    const std::string no = chunk_no(chunk);
    const std::pair<std::uint32_t, std::uint32_t> part{chunk.index, chunk.total};
    // Reads text by reference, so a call after a halving sends the shortened text. An empty list
    // asks for all categories at once. The counter rises before the call, so failed attempts are
    // included.
    auto call = [&](const std::vector<std::string>& only) -> Result<std::string> {
        ++out.calls;
        auto messages = to_chat(store::parse::extraction_prompt(text, part, only));
        // A supplied call function replaces the real model; without one, s.cfg must point to a
        // live config.
        if (s.call) {
            if (job.cancelled()) return err(store::job::kCancelledMarker);
            return s.call(messages);
        }
        return chat_with_cancel(*s.cfg, messages, s.req, job, s.project);
    };

    // All six categories in one call; a context overflow halves the text and retries.
    while (true) {
        auto r = call({});
        if (!r.ok()) {
            const std::string& e = r.error();
            if (store::job::is_cancelled_error(e)) return err(e);
            // Repeating the same request would meet the same output limit, so this leaves the loop
            // for single categories, whose answers are shorter.
            if (chunk_has(e, kCutOff)) {
                last_error = e;
                last_raw.clear();
                break;
            }
            if (chunk_has(e, kContext)) {
                std::uint64_t n = util::utf8_length(text);
                // With 9000 characters and an overflow each time, the loop tries 9000, 4500, 2250
                // and 1125, then gives up because 1125 is below the floor. By then 7875 characters
                // are counted as unsent.
                if (n <= kShrinkFloor) {
                    out.result = e;
                    return out;
                }
                std::uint64_t h = n / 2;
                warnings.push_back("第 " + no + " 块模型报告上下文超长（" + e + "），已把该块缩到约 " +
                                   std::to_string(h) + " 字重试。");
                std::string kept = util::take_chars(text, h);
                out.unsent_chars += n - h;
                // Must run before text is replaced, since it needs the half being cut away. Later
                // rounds add earlier pages, so the collected list is not in order.
                auto pages = tail_only_pages(text, kept.size());
                for (auto p : pages) out.unsent_pages.push_back(p);
                text = std::move(kept);
                continue;
            }
            out.result = e;
            return out;
        }
        if (job.cancelled()) return err(store::job::kCancelledMarker);
        // The reply is parsed against the text as sent, not chunk.text, which may be longer after
        // a halving.
        auto parsed = store::parse::parse_reply(*r, s.max_page, text);
        if (parsed.ok()) {
            ChunkItems items;
            add_parsed(items, std::move(parsed).value());
            out.result = std::move(items);
            return out;
        }
        last_error = parsed.error();
        last_raw = std::move(*r);
        break;
    }

    warnings.push_back("第 " + no + " 块一次性抽取六类失败（" + failure_class(last_error, last_raw) + "：" +
                       last_error + "），已自动改为逐类抽取重试。");

    // This stage starts from the text as last shortened and does not halve it further: an overflow
    // here counts as a failed category.
    ChunkItems gathered;
    std::vector<std::string> failed;
    std::size_t succeeded = 0;
    for (const auto& cat : store::parse::categories()) {
        if (job.cancelled()) return err(store::job::kCancelledMarker);
        auto r = call({cat.key});
        if (!r.ok()) {
            if (store::job::is_cancelled_error(r.error())) return err(r.error());
            spdlog::warn("[{}] 第 {} 块的「{}」类调用失败：{}", kChunkLog, no, cat.label, r.error());
            failed.push_back(cat.label);
            last_error = r.error();
            // Cleared so that the dump does not pair this error with the reply of an earlier
            // category.
            last_raw.clear();
            continue;
        }
        auto parsed = store::parse::parse_reply(*r, s.max_page, text);
        if (parsed.ok()) {
            add_parsed(gathered, std::move(parsed).value());
            ++succeeded;
        } else {
            failed.push_back(cat.label);
            last_error = parsed.error();
            last_raw = std::move(*r);
        }
    }
    if (failed.empty()) {
        out.result = std::move(gathered);
        return out;
    }
    // One dump covers the last failure, not each failed category.
    std::string where = dump_raw_reply(chunk.index, last_error, last_raw);
    if (succeeded == 0) {
        out.result = last_error + "（失败原因与模型原始回复已存到 " + where + "）";
        return out;
    }
    std::string labels;
    for (std::size_t i = 0; i < failed.size(); ++i) labels += (i ? "、" : "") + failed[i];
    warnings.push_back("第 " + no + " 块逐类重试后，仍有 " + std::to_string(failed.size()) + " 类没抽出来：" + labels +
                       "。最后一次失败：" + last_error + "。失败原因与模型原始回复已存到 " + where + " 供排查。");
    // A partial result counts as a success of the chunk; the missing categories show up in the
    // warning alone.
    out.result = std::move(gathered);
    return out;
}

// Returns text in each case, either the path or a bracketed sentence, because the callers insert
// it straight into a message.
std::string dump_raw_reply(std::uint32_t index, std::string_view reason, std::string_view raw) {
    spdlog::warn("[{}] 六类抽取失败，模型原始回复（前 2000 字）：{}", kChunkLog, util::take_chars(raw, 2000));
    auto dir = store::app_data_dir();
    if (!dir.ok()) return "（本机诊断目录不可用，原始回复见应用日志）";
    auto diag = *dir / "diagnostics";
    std::error_code ec;
    std::filesystem::create_directories(diag, ec);
    if (ec || !std::filesystem::is_directory(diag, ec)) return "（本机诊断目录不可写，原始回复见应用日志）";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    auto path = diag / ("llm-raw-chunk" + std::to_string(index) + "-" + stamp + ".txt");
    std::string body = util::is_blank(raw)
                           ? std::string("（空：模型没有返回任何正文。若失败原因是「输出被截断」，多半是思考 / "
                                         "推理把输出额度用光了）")
                           : std::string(raw);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << "失败原因：" << reason << "\n\n—— 模型原始回复 ——\n" << body << "\n";
    f.close();
    // Tested after the close, so a failed open, a failed write and a failed final flush are all
    // caught here.
    if (!f) return "（原始回复写盘失败，见应用日志）";
    return path.string();
}

// Cuts from the account marker up to, but without, the closing stop before 该部分: "第 3
// 块：模型账户不可用：余额不足。该部分…" gives "模型账户不可用：余额不足". A missing start mark means the beginning of the text,
// a missing end mark its end.
std::string account_error_excerpt(std::string_view text) {
    std::size_t start = text.find(kAccount);
    if (start == std::string_view::npos) start = 0;
    std::size_t end = text.find("。该部分", start);
    if (end == std::string_view::npos) end = text.size();
    return std::string(text.substr(start, end - start));
}

// Looks at the first and last anchor alone, so the list has to be in order: 4, 5, 6 gives "P.4~6",
// while 12 to 30 in a docx gives "约第 12 段~30".
std::string chunk_anchor_label(std::string_view doc_kind, const std::vector<std::uint32_t>& anchors) {
    if (anchors.empty()) return "未知位置";
    bool word = util::lower_ascii(doc_kind) == "docx";
    auto one = [&](std::uint32_t n) { return word ? "约第 " + std::to_string(n) + " 段" : "P." + std::to_string(n); };
    if (anchors.front() == anchors.back()) return one(anchors.front());
    return one(anchors.front()) + "~" + std::to_string(anchors.back());
}

}  // namespace telka_desktop_lib::tender_parse
