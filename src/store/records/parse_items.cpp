// A user's own edits of parse items, and the items the rule layer makes.
#include <set>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "json/json_write.hpp"
#include "store/records/op_log.hpp"
#include "store/records/parse.hpp"
#include "store/rules/text_steps.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::parse {

namespace ts = textsteps;
namespace json = ipc::json;

namespace {

// A decimal number as users type it: optional sign, digits with an optional
// point, optional exponent; also the words for infinity and not-a-number.
std::optional<double> read_decimal(std::string_view s) {
    std::string lower = util::lower_ascii(s);
    std::string_view body = lower;
    bool neg = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        neg = body[0] == '-';
        body.remove_prefix(1);
    }
    if (body == "inf" || body == "infinity") return neg ? -INFINITY : INFINITY;
    if (body == "nan") return std::numeric_limits<double>::quiet_NaN();
    std::size_t i = 0, digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < body.size() && body[i] == 'e') {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;
    std::string copy(s);
    errno = 0;
    return std::strtod(copy.c_str(), nullptr);
}

std::string log_detail(std::int64_t id, std::string_view category) {
    json::Writer w;
    w.begin_object();
    w.key("id"), w.value(id);
    w.key("category"), w.value(category);
    w.end_object();
    return std::move(w).take();
}

}  // namespace

std::string item_extras(std::string_view score, std::string_view weight) {
    std::string_view s = util::trim_ws(score), wt = util::trim_ws(weight);
    if (s.empty() && wt.empty()) return {};
    json::Writer w;
    w.begin_object();
    if (!s.empty()) {
        w.key("score");
        auto v = read_decimal(s);
        if (!v || std::isinf(*v)) {
            w.value(s);
        } else if (std::isnan(*v)) {
            w.value(std::int64_t{0});
        } else if (std::fabs(*v) < 9e15 && std::fabs(*v - std::trunc(*v)) < 2.220446049250313e-16) {
            w.value(static_cast<std::int64_t>(*v));
        } else {
            w.value(*v);
        }
    }
    if (!wt.empty()) {
        w.key("weight");
        w.value(wt);
    }
    w.end_object();
    return std::move(w).take();
}

Result<ParseResult> upsert_item(Conn& c, const ParseItemInput& in) {
    if (!is_category(in.category)) return err("未知的类别「" + in.category + "」");
    std::string title = util::trim_ws_copy(in.title), content = util::trim_ws_copy(in.content);
    if (title.empty() && content.empty()) return err("标题与内容不能同时为空");
    if (in.source_page && *in.source_page < 1) return err("原文位置必须是大于 0 的整数");
    const std::string now = util::now_rfc3339();
    const std::string extras = item_extras(in.score, in.weight);
    std::int64_t id = 0;
    if (!in.id) {
        auto st = c.prepare(
            "INSERT INTO parse_result (project_id,file_id,category,title,content,extra_json,source_page,confirm_status,"
            "source,source_quote,conflict_note,created_at,updated_at,uuid) VALUES (?,?,?,?,?,?,?,'confirmed',?,?,'',?,?,?)");
        if (!st.ok()) return err("新增条目失败: " + st.error());
        st->bind_all(in.project_id, in.file_id, in.category, title, content, extras, in.source_page, "manual",
                     in.source_quote, now, now, util::uuid_v7());
        auto run = st->run();
        if (!run.ok()) return err("新增条目失败: " + run.error());
        id = c.last_insert_rowid();
    } else {
        id = *in.id;
        std::string source;
        {
            auto st = c.prepare("SELECT source FROM parse_result WHERE id=?");
            if (!st.ok()) return err("解析条目不存在");
            st->bind(1, id);
            auto row = st->step();
            if (!row.ok() || !*row) return err("解析条目不存在");
            auto s = st->text(0);
            if (!s.ok()) return err("解析条目不存在");
            source = *s;
        }
        std::string next = (source == "ai" || source == "ocr") ? "edited" : source;
        auto st = c.prepare(
            "UPDATE parse_result SET category=?,title=?,content=?,extra_json=?,source_page=?,source_quote=?,source=?,"
            "conflict_note='',updated_at=? WHERE id=?");
        if (!st.ok()) return err("保存条目失败: " + st.error());
        st->bind_all(in.category, title, content, extras, in.source_page, in.source_quote, next, now, id);
        auto run = st->run();
        if (!run.ok()) return err("保存条目失败: " + run.error());
    }
    VORLA_TRY(ParseResult r, get_item(c, id));
    (void)op_log::write(c, in.id ? "parse.item.update" : "parse.item.create",
                        std::string(in.id ? "修改" : "新增") + " 解析条目「" + r.title + "」",
                        log_detail(r.id, r.category), r.project_id);
    return r;
}

Status delete_item(Conn& c, std::int64_t id) {
    VORLA_TRY(ParseResult r, get_item(c, id));
    auto st = c.prepare("DELETE FROM parse_result WHERE id=?");
    if (!st.ok()) return err("删除条目失败: " + st.error());
    st->bind(1, id);
    auto run = st->run();
    if (!run.ok()) return err("删除条目失败: " + run.error());
    if (c.changes() == 0) return err("解析条目不存在");
    (void)op_log::write(c, "parse.item.delete", "删除解析条目「" + r.title + "」", log_detail(r.id, r.category),
                        r.project_id);
    return {};
}

// ---- rule items ----------------------------------------------------------------

std::vector<ExtractedItem> invalid_clause_items(const std::vector<rules::InvalidClause>& clauses) {
    std::vector<ExtractedItem> out;
    out.reserve(clauses.size());
    std::set<std::string> titles;
    for (const auto& cl : clauses) {
        // The title names the item, not its list's head: items under one long head stay apart.
        std::string_view item = cl.text;
        if (!cl.head.empty() && item.starts_with(cl.head + "：")) item.remove_prefix(cl.head.size() + std::string_view("：").size());
        std::u32string u = ts::to_u32(item);
        std::size_t i = 0;
        while (i < u.size() && (u[i] == U' ' || u[i] == U'▲' || u[i] == U'★')) ++i;
        std::string body = ts::from_u32(std::u32string_view(u).substr(i, 28));
        std::string prefix;
        if (cl.mark_kind == "substantive") prefix = "【实质性】";
        else if (cl.mark_kind == "waiver") prefix = "【视为放弃】";
        else if (cl.mark_kind == "star") prefix = cl.mark;
        else if (cl.mark_kind == "veto") prefix = "【废标】";
        json::Writer w;
        w.begin_object();
        w.key("isStar"), w.value(true);
        w.key("mark"), w.value(cl.mark);
        w.key("markKind"), w.value(cl.mark_kind);
        w.key("rule"), w.value("w14-fatal");
        w.end_object();
        ExtractedItem it;
        it.category = "invalid";
        it.title = prefix + body;
        // One item in two lists ("（2）投标人未按…" under the technical and the business review):
        // the second keeps its list's name, so the merge does not take the two for one.
        if (!titles.insert(it.title).second && !cl.head.empty()) {
            it.title += "（" + util::take_chars(cl.head, 14) + "）";
            titles.insert(it.title);
        }
        it.content = cl.text;
        it.extra_json = std::move(w).take();
        it.source_page = cl.page;
        it.source_quote = cl.quote;
        out.push_back(std::move(it));
    }
    return out;
}

std::vector<ExtractedItem> basic_fact_items(const std::vector<rules::Fact>& facts,
                                            const std::vector<ExtractedItem>& model_basic) {
    std::vector<ExtractedItem> out;
    for (const auto& f : facts) {
        json::Writer w;
        w.begin_object();
        w.key("factKey"), w.value(f.key);
        w.key("factSource"), w.value(f.source);
        w.key("otherValue"), w.value(f.other_value);
        w.key("raw"), w.value(f.raw);
        w.key("rule"), w.value("w14-fact");
        w.end_object();
        ExtractedItem it;
        it.category = "basic";
        it.title = f.label;
        it.content = f.value;
        if (f.anchor) it.source_page = *f.anchor;
        it.extra_json = std::move(w).take();
        if (f.source == "llm") {
            for (const auto& m : model_basic)
                if (util::trim_ws(m.title) == f.label) {
                    it.source_quote = m.source_quote;
                    break;
                }
        } else {
            it.source_quote = f.raw;
        }
        out.push_back(std::move(it));
    }
    for (const auto& m : model_basic) {
        std::string_view t = util::trim_ws(m.title);
        // A fact's label may carry a word more ("预算金额（每年）"): its key's label counts.
        bool covered = false;
        for (const auto& f : facts) {
            const auto* field = rules::basic_field(f.key);
            if (t == f.label || (field && t == field->label)) covered = true;
        }
        if (covered) continue;
        bool refused = false;
        for (const auto& bf : rules::basic_fields())
            if (t == bf.label && !rules::basic_value_plausible(bf.key, util::trim_ws(m.content))) refused = true;
        if (refused) continue;
        out.push_back(m);
    }
    return out;
}

std::size_t mark_ocr_items(std::vector<ExtractedItem>& items, const std::vector<std::uint32_t>& ocr_pages) {
    std::size_t n = 0;
    for (auto& it : items) {
        if (!it.source_page || *it.source_page < 1) continue;
        for (auto p : ocr_pages)
            if (static_cast<std::int64_t>(p) == *it.source_page) {
                it.from_ocr = true;
                ++n;
                break;
            }
    }
    return n;
}

std::optional<std::string> reparse_note(const SaveOutcome& o) {
    if (o.kept == 0 && o.conflicts == 0) return std::nullopt;
    std::string s = "本次重新解析保留了你的 " + std::to_string(o.kept) + " 条人工成果（已确认 / 存疑 / 手工新增或修改过的条目）";
    if (o.conflicts != 0)
        s += "；其中 " + std::to_string(o.conflicts) +
             " 条模型这次给出了不同内容，已标为「存疑」并把新内容附在条目上，请逐条裁决";
    return s + "。";
}

}  // namespace telka_desktop_lib::store::parse
