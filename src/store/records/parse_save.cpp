// Saving one file's extraction: untouched model rows are replaced, the user's
// work is kept, and a kept row the model now disagrees with is marked doubtful
// with a note that carries the new result. One transaction, all or nothing.
#include <unordered_map>
#include <unordered_set>

#include "store/records/parse.hpp"
#include "store/rules/text_steps.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::parse {

namespace ts = textsteps;

namespace {

bool replaceable(const ParseResult& r) {
    return (r.source == "ai" && r.confirm_status == "ai") || (r.source == "ocr" && r.confirm_status == "doubt");
}

std::string item_key(std::string_view category, std::string_view title) {
    return std::string(category) + '\x01' + match_key(title);
}

bool same_bound(const std::optional<double>& a, const std::optional<double>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

bool scores_differ(const ScoreRange& a, const ScoreRange& b) {
    return !same_bound(a.min, b.min) || !same_bound(a.max, b.max) || a.unit != b.unit;
}

}  // namespace

std::string conflict_note(std::string_view new_content, bool content_differs, const ScoreRange* new_score,
                          const ScoreRange* old_score) {
    std::string note = "本次重新解析，模型对这一条给出了不同结果：";
    if (content_differs) {
        std::string_view t = util::trim_ws(new_content);
        std::string shown = ts::chars(t) > 300 ? util::take_chars(t, 300) + "…" : std::string(t);
        note += "\n· 新内容：" + shown;
    }
    if (new_score && old_score)
        note += "\n· 新分值：" + new_score->display + "（原为 " + old_score->display + "）";
    note += "\n这条是你确认或修改过的，已原样保留。核对后请手工更新或直接确认，本提示会自动清除。";
    return note;
}

Result<SaveOutcome> save_file_results(Conn& c, std::int64_t project_id, std::int64_t file_id,
                                      const std::vector<ExtractedItem>& items) {
    const std::string now = util::now_rfc3339();
    VORLA_TRY(Tx tx, Tx::begin(c));
    // Under the write lock: a file deleted while it was being parsed keeps no results.
    {
        VORLA_TRY(auto there, c.query_i64("SELECT COUNT(*) FROM tender_file WHERE id=" + std::to_string(file_id)));
        if (there.value_or(0) == 0) return err(kFileDeletedDuringParse);
    }
    std::vector<ParseResult> old;
    {
        VORLA_TRY(Stmt st, c.prepare(std::string("SELECT ") + kResultColumns + " FROM parse_result WHERE file_id=? ORDER BY id"));
        st.bind(1, file_id);
        while (true) {
            VORLA_TRY(bool row, st.step());
            if (!row) break;
            VORLA_TRY(ParseResult r, map_row(st));
            old.push_back(std::move(r));
        }
    }
    SaveOutcome out;
    std::unordered_map<std::string, const ParseResult*> kept_by_key;
    std::vector<const ParseResult*> to_delete;
    for (const auto& r : old) {
        if (replaceable(r)) {
            to_delete.push_back(&r);
            continue;
        }
        ++out.kept;
        kept_by_key.try_emplace(item_key(r.category, r.title), &r);  // the earlier row holds the key
    }
    std::unordered_set<std::string> new_keys;
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const auto& it : items) {
        keys.push_back(item_key(it.category, it.title));
        new_keys.insert(keys.back());
    }
    // An untouched row that carries the user's coverage or score mark is
    // rewritten in place by the first new item of its key, so the mark stays
    // on the same requirement instead of vanishing with a deleted row.
    std::unordered_map<std::string, std::int64_t> in_place;
    {
        VORLA_TRY(Stmt marked,
                  c.prepare("SELECT EXISTS(SELECT 1 FROM coverage_mark WHERE project_id=?1 AND scoring_id=?2) OR "
                            "EXISTS(SELECT 1 FROM precheck_mark WHERE project_id=?1 AND scoring_id=?2)"));
        VORLA_TRY(Stmt del, c.prepare("DELETE FROM parse_result WHERE id=?"));
        for (const ParseResult* r : to_delete) {
            std::string key = item_key(r->category, r->title);
            if (new_keys.count(key)) {
                ++out.replaced;
                if (!in_place.count(key)) {
                    marked.reset();
                    marked.bind_all(r->project_id, r->id);
                    VORLA_TRY(bool row, marked.step());
                    VORLA_TRY(std::int64_t has_mark, row ? marked.i64(0) : Result<std::int64_t>(0));
                    if (has_mark) {
                        in_place.emplace(std::move(key), r->id);
                        continue;
                    }
                }
            } else {
                ++out.removed;
            }
            del.reset();
            del.bind(1, r->id);
            auto st = del.run();
            if (!st.ok()) return err("清除旧解析失败: " + st.error());
        }
    }
    VORLA_TRY(Stmt ins, c.prepare(
                            "INSERT INTO parse_result (project_id,file_id,category,title,content,extra_json,source_page,"
                            "confirm_status,source,source_quote,conflict_note,created_at,updated_at,uuid) "
                            "VALUES (?,?,?,?,?,?,?,?,?,?,'',?,?,?)"));
    VORLA_TRY(Stmt note_st,
              c.prepare("UPDATE parse_result SET conflict_note=?, confirm_status='doubt', updated_at=? WHERE id=?"));
    VORLA_TRY(Stmt rewrite, c.prepare("UPDATE parse_result SET category=?,title=?,content=?,extra_json=?,source_page=?,"
                                      "source_quote=?,confirm_status=?,source=?,conflict_note='',updated_at=? WHERE id=?"));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& it = items[i];
        auto k = kept_by_key.find(keys[i]);
        if (k != kept_by_key.end()) {
            const ParseResult& kept = *k->second;
            bool content_differs = util::trim_ws(kept.content) != util::trim_ws(it.content);
            ScoreRange new_score = score_norm_of(it.extra_json);
            bool score_differs = scores_differ(new_score, kept.score_norm);
            if (!content_differs && !score_differs) continue;
            std::string note = conflict_note(it.content, content_differs, score_differs ? &new_score : nullptr,
                                             score_differs ? &kept.score_norm : nullptr);
            note_st.reset();
            note_st.bind_all(note, now, kept.id);
            auto st = note_st.run();
            if (!st.ok()) return err("标注解析冲突失败: " + st.error());
            ++out.conflicts;
            continue;
        }
        if (auto ip = in_place.find(keys[i]); ip != in_place.end()) {
            rewrite.reset();
            rewrite.bind_all(it.category, it.title, it.content, it.extra_json);
            rewrite.bind(5, it.source_page);
            rewrite.bind(6, it.source_quote);
            rewrite.bind(7, it.from_ocr ? "doubt" : "ai");
            rewrite.bind(8, it.from_ocr ? "ocr" : "ai");
            rewrite.bind(9, now);
            rewrite.bind(10, ip->second);
            in_place.erase(ip);
            auto st = rewrite.run();
            if (!st.ok()) return err("保存解析条目失败: " + st.error());
            ++out.inserted;
            continue;
        }
        ins.reset();
        ins.bind_all(project_id, file_id, it.category, it.title, it.content, it.extra_json);
        ins.bind(7, it.source_page);
        ins.bind(8, it.from_ocr ? "doubt" : "ai");
        ins.bind(9, it.from_ocr ? "ocr" : "ai");
        ins.bind(10, it.source_quote);
        ins.bind(11, now);
        ins.bind(12, now);
        ins.bind(13, util::uuid_v7());
        auto st = ins.run();
        if (!st.ok()) return err("保存解析条目失败: " + st.error());
        ++out.inserted;
    }
    {
        VORLA_TRY(Stmt up, c.prepare("UPDATE tender_file SET status=?, parse_progress=100, parse_error='' WHERE id=?"));
        up.bind_all("parsed", file_id);
        auto st = up.run();
        if (!st.ok()) return err("更新文件状态失败: " + st.error());
    }
    VORLA_CHECK(tx.commit());
    return out;
}

}  // namespace telka_desktop_lib::store::parse
