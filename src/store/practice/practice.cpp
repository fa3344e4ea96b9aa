/*
 * Keeps the practice library's documents and sections in SQLite and holds the fixed tables that
 * sort chapters and projects into categories and kinds. Titles are classified by keyword search
 * over categories(), and the same table checks the codes that set_category stores. Document reads
 * share one column list and one row mapper, so list_docs, get_doc and the result of update_doc
 * have the same shape. Edits trim and filter their input before it is written, and database errors
 * in the single-row functions get a Chinese prefix that says which action failed.
 */
#include "store/database/rows.hpp"
#include "store/practice/practice.hpp"

#include "json/json_write.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::practice {

namespace json = ipc::json;

VORLA_JSON_DEFINE(PracticeDoc, "PracticeDoc", json::req("id", &PracticeDoc::id), json::req("name", &PracticeDoc::name),
                  json::req("companyId", &PracticeDoc::company_id),
                  json::req("projectKind", &PracticeDoc::project_kind), json::req("won", &PracticeDoc::won),
                  json::req("sensitive", &PracticeDoc::sensitive),
                  json::req("sectionCount", &PracticeDoc::section_count),
                  json::req("usefulCount", &PracticeDoc::useful_count),
                  json::req("createdAt", &PracticeDoc::created_at))

VORLA_JSON_DEFINE_WRITE(PracticeSectionPreview, "PracticeSectionPreview", json::req("id", &PracticeSectionPreview::id),
                        json::req("docId", &PracticeSectionPreview::doc_id),
                        json::req("ord", &PracticeSectionPreview::ord),
                        json::req("title", &PracticeSectionPreview::title),
                        json::req("category", &PracticeSectionPreview::category),
                        json::req("chars", &PracticeSectionPreview::chars),
                        json::req("text", &PracticeSectionPreview::text))

namespace {

// map_doc reads these columns by position, so a change of order here must be made there too.
// Callers append their own WHERE or ORDER BY. The second count leaves out sections filed as
// "other" and becomes useful_count.
constexpr const char* kDocColumns =
    "SELECT d.id, d.name, d.company_id, d.project_kind, d.won, d.sensitive, "
    "(SELECT COUNT(*) FROM practice_section s WHERE s.doc_id=d.id), "
    "(SELECT COUNT(*) FROM practice_section s WHERE s.doc_id=d.id AND s.category<>'other'), d.created_at "
    "FROM practice_doc d";

std::string strip_white(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        size_t start = i;
        // utf8_next moves i past the character, so start to i covers all its bytes and a
        // multi-byte character is kept or dropped whole.
        char32_t cp = util::utf8_next(s, i);
        if (!util::is_white_space(cp)) out.append(s.substr(start, i - start));
    }
    return out;
}

// Only the id can fail the row; other NULL columns fall back to empty, zero or false.
Result<PracticeDoc> map_doc(const Stmt& st) {
    PracticeDoc d;
    VORLA_TRY(d.id, st.i64(0));
    d.name = st.text_opt(1).value_or("");
    d.company_id = st.i64_opt(2);
    d.project_kind = st.text_opt(3).value_or("");
    d.won = st.i64_opt(4).value_or(0) != 0;
    auto list = parse_string_list(st.text_opt(5).value_or(""));
    // A stored list that cannot be parsed leaves sensitive empty instead of making the document
    // unreadable.
    if (list) d.sensitive = std::move(*list);
    d.section_count = st.i64_opt(6).value_or(0);
    d.useful_count = st.i64_opt(7).value_or(0);
    d.created_at = st.text_opt(8).value_or("");
    return d;
}

}  // namespace

// Order decides when a title fits several categories. "method" stands last because its keywords
// are broad: "质量保证技术措施" holds both "质量" and "技术措施" and must come out as "quality". A new category
// has to be placed with this in mind.
const std::vector<PracticeCategory>& categories() {
    static const std::vector<PracticeCategory> table{
        {"overview", "工程概况与理解",
         {"工程概况", "项目概况", "工程概述", "对工程的理解", "对项目的理解", "现状的了解", "工程特点", "编制依据",
          "编制说明"}},
        {"key", "重点难点及对策", {"重点难点", "重点、难点", "难点", "重难点", "关键技术"}},
        {"schedule", "进度计划与工期保证", {"进度", "工期", "网络图", "横道图"}},
        {"quality", "质量保证措施", {"质量"}},
        {"safety", "安全生产措施", {"安全"}},
        {"civil", "文明施工与环境保护",
         {"文明施工", "环境保护", "环保", "绿色施工", "扬尘", "噪声", "水土保持", "建筑垃圾"}},
        {"emergency", "应急与季节性施工", {"应急", "季节性", "雨季", "冬季", "台风", "防汛", "高温"}},
        {"resource", "资源配置计划",
         {"劳动力", "机械设备", "施工机械", "材料", "资源配置", "资源配备", "资源投入", "人员配备"}},
        {"deployment", "施工部署与组织",
         {"施工部署", "总体部署", "总体安排", "施工组织", "组织机构", "管理机构", "项目管理班子", "施工准备"}},
        {"layout", "施工总平面布置", {"平面布置", "总平面", "临时设施", "临时用地", "临建"}},
        {"tech", "新技术与信息化", {"新技术", "四新", "BIM", "信息化", "智慧工地", "创新"}},
        {"coordination", "协调配合与成品保护", {"协调", "配合", "成品保护", "交叉作业", "总包管理", "分包管理"}},
        {"method", "主要施工方案与技术措施",
         {"施工方案", "施工方法", "技术措施", "施工工艺", "分部分项", "专项", "主要工程"}},
    };
    return table;
}

const std::array<const char*, 7>& kinds() {
    static const std::array<const char*, 7> k{"改造加固", "市政道路", "市政管网", "钢结构",
                                              "装饰装修", "园林绿化", "新建房建"};
    return k;
}

// White space goes first because headings are often spaced out: "工 期 安 排" becomes "工期安排" and
// matches "工期", giving "schedule".
std::string classify_chapter(std::string_view title) {
    const std::string t = strip_white(title);
    for (const auto& cat : categories())
        for (const char* kw : cat.keywords)
            if (t.find(kw) != std::string::npos) return cat.code;
    return "other";
}

std::string category_label(std::string_view code) {
    for (const auto& cat : categories())
        if (code == cat.code) return cat.label;
    return "其他";
}

// "other" has no row in the table, so it needs its own test.
bool is_category_code(std::string_view code) {
    if (code == "other") return true;
    for (const auto& cat : categories())
        if (code == cat.code) return true;
    return false;
}

// Reduces free text to a known kind when it contains one: "某市政道路工程" becomes "市政道路". If it names
// several, the order of kinds() decides. Text without a known kind is returned trimmed, so empty
// input stays empty and the default kind is not filled in.
std::string normalize_kind(std::string_view text) {
    std::string t = util::trim_ws_copy(text);
    for (const char* k : kinds())
        if (t.find(k) != std::string::npos) return k;
    return t;
}

Result<std::vector<std::string>> parse_string_list(std::string_view text) {
    // The shared reader allows only JSON white space after the value.
    return json::read_text<std::vector<std::string>>(text);
}

std::vector<std::string> clean_sensitive(const std::vector<std::string>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) {
        std::string t = util::trim_ws_copy(s);
        // The length is in characters, not bytes: a single Chinese character takes three bytes and
        // is still dropped.
        if (util::utf8_length(t) < 2) continue;
        out.push_back(std::move(t));
        // Counts accepted entries, so short ones that were skipped do not use up the limit.
        if (out.size() == 100) break;
    }
    return out;
}

Result<std::vector<PracticeDoc>> list_docs(Conn& c) {
    VORLA_TRY(auto st, c.prepare(std::string(kDocColumns) + " ORDER BY d.id DESC"));
    return collect_rows<PracticeDoc>(st, [](const Stmt& s) { return map_doc(s); });
}

Result<PracticeDoc> get_doc(Conn& c, std::int64_t id) {
    // The lambda gathers failures of prepare, step and a missing row, so that one place adds the
    // prefix.
    auto read = [&]() -> Result<PracticeDoc> {
        VORLA_TRY(auto st, c.prepare(std::string(kDocColumns) + " WHERE d.id=?"));
        st.bind(1, id);
        VORLA_TRY(bool row, st.step());
        if (!row) return err("Query returned no rows");
        return map_doc(st);
    };
    auto r = read();
    if (!r) return err("读做法资料失败：" + r.error());
    return r;
}

// SQLite's LENGTH and substr count characters for text: a section of 5,000 characters gives chars
// = 5000 with a text of 300. The full text comes from section_text. Unlike map_doc, an error in
// reading any column fails the whole list.
Result<std::vector<PracticeSectionPreview>> list_sections(Conn& c, std::int64_t doc_id) {
    VORLA_TRY(auto st, c.prepare("SELECT id, doc_id, ord, title, category, LENGTH(text), substr(text, 1, 300) "
                                 "FROM practice_section WHERE doc_id=? ORDER BY ord"));
    st.bind(1, doc_id);
    return collect_rows<PracticeSectionPreview>(st, [](const Stmt& st) -> Result<PracticeSectionPreview> {
        PracticeSectionPreview p;
        VORLA_TRY(p.id, st.i64(0));
        VORLA_TRY(p.doc_id, st.i64(1));
        VORLA_TRY(p.ord, st.i64(2));
        VORLA_TRY(p.title, st.text(3));
        VORLA_TRY(p.category, st.text(4));
        VORLA_TRY(p.chars, st.i64(5));
        VORLA_TRY(p.text, st.text(6));
        return p;
    });
}

Result<std::string> section_text(Conn& c, std::int64_t section_id) {
    auto read = [&]() -> Result<std::string> {
        VORLA_TRY(auto st, c.prepare("SELECT text FROM practice_section WHERE id=?"));
        st.bind(1, section_id);
        VORLA_TRY(bool row, st.step());
        if (!row) return err("Query returned no rows");
        return st.text(0);
    };
    auto r = read();
    if (!r) return err("读章节失败：" + r.error());
    return r;
}

// Saves the editable fields only; the counts and createdAt in the argument are ignored. The
// returned document is read back, so it shows the trimmed name and kind and the filtered name list
// as stored.
Result<PracticeDoc> update_doc(Conn& c, const PracticeDoc& doc) {
    const std::string list = json::to_text(clean_sensitive(doc.sensitive));
    auto write = [&]() -> Status {
        VORLA_TRY(auto st,
                  c.prepare("UPDATE practice_doc SET name=?, company_id=?, project_kind=?, won=?, sensitive=? WHERE id=?"));
        st.bind_all(util::trim_ws_copy(doc.name), doc.company_id, util::trim_ws_copy(doc.project_kind),
                    static_cast<std::int64_t>(doc.won ? 1 : 0), list, doc.id);
        return st.run();
    };
    if (auto w = write(); !w) return err("保存失败：" + w.error());
    // An UPDATE that matches no row is no SQL error; this read is what reports an unknown id.
    return get_doc(c, doc.id);
}

Status set_category(Conn& c, std::int64_t section_id, std::string_view category) {
    // Checked before writing, since classification and sampling compare codes exactly.
    if (!is_category_code(category)) return err("没有这个章节类型：" + std::string(category));
    auto write = [&]() -> Status {
        VORLA_TRY(auto st, c.prepare("UPDATE practice_section SET category=? WHERE id=?"));
        st.bind_all(category, section_id);
        return st.run();
    };
    if (auto w = write(); !w) return err("保存失败：" + w.error());
    return {};
}

Status delete_doc(Conn& c, std::int64_t doc_id) {
    VORLA_TRY(auto tx, Tx::begin(c));
    // Both statements take the document id as their single parameter. An error in either returns
    // before the commit.
    for (const char* sql : {"DELETE FROM practice_section WHERE doc_id=?", "DELETE FROM practice_doc WHERE id=?"}) {
        VORLA_TRY(auto st, c.prepare(sql));
        st.bind(1, doc_id);
        VORLA_CHECK(st.run());
    }
    return tx.commit();
}

}  // namespace telka_desktop_lib::store::practice
