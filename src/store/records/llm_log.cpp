#include "store/records/llm_log.hpp"

#include <chrono>

#include "util/utf8.hpp"
#include "util/time.hpp"

namespace telka_desktop_lib::store::llm_log {

namespace {

// Days beyond this would put the cut-off before year 1; the age step is skipped then.
constexpr int64_t kMaxDays = 700000;

}  // namespace

std::string cut_chars(const std::string& s, size_t n) { return util::take_chars(s, n); }

Result<int64_t> prune(Conn& c, int64_t days, int64_t max_rows) {
    int64_t removed = 0;
    if (days >= 1 && days <= kMaxDays) {
        auto cutoff = std::chrono::system_clock::now() - std::chrono::seconds(days * 86400);
        auto st = c.prepare("DELETE FROM llm_call_log WHERE at < ?");
        Status s = st.ok() ? st->bind(1, util::rfc3339_utc(cutoff)).run() : Status(st.take_err());
        if (!s.ok()) return err("按天清理 AI 调用日志失败: " + s.error());
        removed += c.changes();
    }
    if (max_rows > 0) {
        auto st = c.prepare(
            "DELETE FROM llm_call_log WHERE id NOT IN (SELECT id FROM llm_call_log ORDER BY id DESC LIMIT ?)");
        Status s = st.ok() ? st->bind(1, max_rows).run() : Status(st.take_err());
        if (!s.ok()) return err("按条数清理 AI 调用日志失败: " + s.error());
        removed += c.changes();
    }
    return removed;
}

Status insert(Conn& c, const LlmCallLogEntry& e, const std::string& at) {
    auto st = c.prepare(
        "INSERT INTO llm_call_log(at,scene,kind,model,project_id,duration_ms,prompt_tokens,completion_tokens,"
        "total_tokens,input_chars,ok,error) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!st.ok()) return err("写 AI 调用日志失败: " + st.error());
    st->bind_all(at, std::string(util::trim_ascii_ws(e.scene)), std::string(util::trim_ascii_ws(e.kind)), std::string(util::trim_ascii_ws(e.model)), e.project,
                 static_cast<int64_t>(e.duration_ms), e.prompt_tokens, e.completion_tokens, e.total_tokens,
                 static_cast<int64_t>(e.input_chars), e.ok, cut_chars(e.error, kErrorMaxChars));
    if (auto s = st->run(); !s.ok()) return err("写 AI 调用日志失败: " + s.error());
    return {};
}

}  // namespace telka_desktop_lib::store::llm_log
