#include <charconv>

#include "json/json_write.hpp"
#include "store/records/company.hpp"
#include "store/records/tender.hpp"
#include "store/database/rows.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::tender {

namespace {

// The project columns plus the three counts that feed the derived stage. The
// document count reads the has-text flag kept by every save, never the text.
constexpr const char* kProjectSelect =
    "SELECT p.*,"
    " (SELECT COUNT(*) FROM tender_file f WHERE f.project_id=p.id) AS file_cnt,"
    " (SELECT COUNT(*) FROM tender_file f WHERE f.project_id=p.id AND f.status='parsed') AS parsed_cnt,"
    " (SELECT COUNT(*) FROM bid_document d WHERE d.project_id=p.id AND d.has_text=1) AS doc_cnt"
    " FROM tender_project p";

void bind_input(Stmt& st, const ProjectInput& in) {
    st.bind(1, in.code).bind(2, in.name).bind(3, in.category).bind(4, in.deadline).bind(5, in.owner);
    st.bind(6, in.stage).bind(7, in.status).bind(8, in.budget).bind(9, in.remark);
}

}  // namespace

namespace {

// The derived stage appended to `out` (the list writes it for every row without
// making a string of its own).
void append_derived_stage(std::string& out, std::string_view status, std::int64_t file_cnt, std::int64_t parsed_cnt,
                          std::int64_t doc_cnt) {
    if (status == "已定稿" || status == "已开标" || status == "已中标" || status == "已流标") out += status;
    else if (file_cnt == 0) out += "待上传招标文件";
    else if (parsed_cnt == 0) out += "待解析";
    else if (doc_cnt == 0) out += "待编制";
    else out.append("编制中 · ").append(std::to_string(doc_cnt)).append(" 册有正文");
}

}  // namespace

std::string derive_stage(const std::string& status, std::int64_t file_cnt, std::int64_t parsed_cnt,
                         std::int64_t doc_cnt) {
    std::string out;
    append_derived_stage(out, status, file_cnt, parsed_cnt, doc_cnt);
    return out;
}

namespace {

// Where each column of the project SELECT sits, found by name once per statement
// (the list reads thousands of rows by position).
struct ProjectColumns {
    int status, file_cnt, parsed_cnt, doc_cnt, id, code, name, category, deadline, owner, stage, budget, remark,
        company_id, created_at, updated_at;
};

Result<ProjectColumns> project_columns(const Stmt& st) {
    ProjectColumns k{};
    std::pair<int*, const char*> want[] = {
        {&k.status, "status"},         {&k.file_cnt, "file_cnt"},   {&k.parsed_cnt, "parsed_cnt"},
        {&k.doc_cnt, "doc_cnt"},       {&k.id, "id"},               {&k.code, "code"},
        {&k.name, "name"},             {&k.category, "category"},   {&k.deadline, "deadline"},
        {&k.owner, "owner"},           {&k.stage, "stage"},         {&k.budget, "budget"},
        {&k.remark, "remark"},         {&k.company_id, "company_id"}, {&k.created_at, "created_at"},
        {&k.updated_at, "updated_at"}};
    for (auto& [slot, name] : want) {
        *slot = rows::col_index(st, name);
        if (*slot < 0) return rows::no_column(name);
    }
    return k;
}

template <class T>
Status read_opt(const Stmt& st, int col, std::optional<T>& out, Result<T> (Stmt::*read)(int) const) {
    if (st.is_null(col)) {
        out.reset();
        return {};
    }
    VORLA_TRY(T v, (st.*read)(col));
    out = std::move(v);
    return {};
}

// A text column into `out`, reusing its buffer (a list reads thousands of rows
// into one record).
Status read_text(const Stmt& st, int col, std::string& out) {
    VORLA_TRY(std::string_view v, st.text_view(col));
    out.assign(v.data(), v.size());
    return {};
}

Status read_opt_text(const Stmt& st, int col, std::optional<std::string>& out) {
    if (st.is_null(col)) {
        out.reset();
        return {};
    }
    if (!out) out.emplace();
    return read_text(st, col, *out);
}

// One row into `p` (one record serves every row of a list), strictly:
// the first unreadable column fails the row.
Status read_project(const Stmt& st, const ProjectColumns& k, TenderProject& p) {
    VORLA_CHECK(read_text(st, k.status, p.status));
    VORLA_TRY(std::int64_t file_cnt, st.i64(k.file_cnt));
    VORLA_TRY(std::int64_t parsed_cnt, st.i64(k.parsed_cnt));
    VORLA_TRY(std::int64_t doc_cnt, st.i64(k.doc_cnt));
    VORLA_TRY(p.id, st.i64(k.id));
    VORLA_CHECK(read_text(st, k.code, p.code));
    VORLA_CHECK(read_text(st, k.name, p.name));
    VORLA_CHECK(read_text(st, k.category, p.category));
    VORLA_CHECK(read_opt_text(st, k.deadline, p.deadline));
    VORLA_CHECK(read_text(st, k.owner, p.owner));
    VORLA_CHECK(read_text(st, k.stage, p.stage));
    VORLA_CHECK(read_opt(st, k.budget, p.budget, &Stmt::real));
    VORLA_CHECK(read_text(st, k.remark, p.remark));
    VORLA_CHECK(read_opt(st, k.company_id, p.company_id, &Stmt::i64));
    VORLA_CHECK(read_text(st, k.created_at, p.created_at));
    VORLA_CHECK(read_text(st, k.updated_at, p.updated_at));
    p.derived_stage = derive_stage(p.status, file_cnt, parsed_cnt, doc_cnt);
    return {};
}

}  // namespace

Result<TenderProject> map_project_row(const Stmt& st) {
    VORLA_TRY(auto k, project_columns(st));
    TenderProject p;
    VORLA_CHECK(read_project(st, k, p));
    return p;
}

VORLA_JSON_DEFINE_WRITE(TenderProject, "TenderProject",
                        json::req("id", &TenderProject::id),
                        json::req("code", &TenderProject::code),
                        json::req("name", &TenderProject::name),
                        json::req("category", &TenderProject::category),
                        json::req("deadline", &TenderProject::deadline),
                        json::req("owner", &TenderProject::owner),
                        json::req("stage", &TenderProject::stage),
                        json::req("derivedStage", &TenderProject::derived_stage),
                        json::req("status", &TenderProject::status),
                        json::req("budget", &TenderProject::budget),
                        json::req("remark", &TenderProject::remark),
                        json::req("companyId", &TenderProject::company_id),
                        json::req("createdAt", &TenderProject::created_at),
                        json::req("updatedAt", &TenderProject::updated_at))

Result<TenderProject> get_project(Conn& c, std::int64_t id) {
    auto st = c.prepare(std::string(kProjectSelect) + " WHERE p.id=?");
    if (!st.ok()) return err("查询项目失败: " + st.error());
    st->bind(1, id);
    auto row = st->step();
    if (!row.ok()) return err("查询项目失败: " + row.error());
    if (!*row) return err(kProjectMissing);
    auto p = map_project_row(*st);
    if (!p.ok()) return err("查询项目失败: " + p.error());
    return p;
}

namespace {

// The list's statement with the filter bound.
Result<Stmt> prepare_list(Conn& c, const ProjectFilter& f) {
    std::vector<std::string> conds;
    std::vector<std::string> params;
    if (f.category && !f.category->empty()) {
        conds.push_back("category = ?");
        params.push_back(*f.category);
    }
    // The user's text is matched literally: its own % and _ are escaped.
    auto contains = [](const std::string& t) {
        std::string p = "%";
        for (char ch : t) {
            if (ch == '%' || ch == '_' || ch == '\\') p += '\\';
            p += ch;
        }
        return p + "%";
    };
    if (f.owner && !f.owner->empty()) {
        conds.push_back("owner LIKE ? ESCAPE '\\'");
        params.push_back(contains(*f.owner));
    }
    if (f.keyword && !f.keyword->empty()) {
        conds.push_back("(name LIKE ? ESCAPE '\\' OR code LIKE ? ESCAPE '\\')");
        params.push_back(contains(*f.keyword));
        params.push_back(contains(*f.keyword));
    }
    std::string sql = kProjectSelect;
    for (std::size_t i = 0; i < conds.size(); ++i) sql += (i == 0 ? " WHERE " : " AND ") + conds[i];
    sql += " ORDER BY (p.deadline IS NULL), p.deadline ASC, p.id DESC";
    VORLA_TRY(Stmt st, c.prepare(sql));
    for (std::size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i + 1), params[i]);
    return st;
}

// Steps the list, handing each row to `each` in one reused record.
template <class F>
Status each_project(Stmt& st, F&& each) {
    std::optional<ProjectColumns> cols;
    TenderProject p;
    while (true) {
        VORLA_TRY(bool row, st.step());
        if (!row) return {};
        if (!cols) {
            VORLA_TRY(auto k, project_columns(st));
            cols = k;
        }
        VORLA_CHECK(read_project(st, *cols, p));
        each(p);
    }
}

}  // namespace

Result<std::vector<TenderProject>> list_projects(Conn& c, const ProjectFilter& f) {
    VORLA_TRY(Stmt st, prepare_list(c, f));
    std::vector<TenderProject> out;
    VORLA_CHECK(each_project(st, [&](const TenderProject& p) { out.push_back(p); }));
    return out;
}

namespace {

// One row's columns as the statement holds them (valid until the next step),
// read in the order and with the checks of read_project.
struct ProjectView {
    std::string_view status, code, name, category, owner, stage, remark, created_at, updated_at;
    std::optional<std::string_view> deadline;
    std::optional<double> budget;
    std::optional<std::int64_t> company_id;
    std::int64_t id = 0, file_cnt = 0, parsed_cnt = 0, doc_cnt = 0;
};

Status view_project(const Stmt& st, const ProjectColumns& k, ProjectView& v) {
    VORLA_TRY(v.status, st.text_view(k.status));
    VORLA_TRY(v.file_cnt, st.i64(k.file_cnt));
    VORLA_TRY(v.parsed_cnt, st.i64(k.parsed_cnt));
    VORLA_TRY(v.doc_cnt, st.i64(k.doc_cnt));
    VORLA_TRY(v.id, st.i64(k.id));
    VORLA_TRY(v.code, st.text_view(k.code));
    VORLA_TRY(v.name, st.text_view(k.name));
    VORLA_TRY(v.category, st.text_view(k.category));
    v.deadline.reset();
    if (!st.is_null(k.deadline)) {
        VORLA_TRY(v.deadline, st.text_view(k.deadline));
    }
    VORLA_TRY(v.owner, st.text_view(k.owner));
    VORLA_TRY(v.stage, st.text_view(k.stage));
    VORLA_CHECK(read_opt(st, k.budget, v.budget, &Stmt::real));
    VORLA_TRY(v.remark, st.text_view(k.remark));
    VORLA_CHECK(read_opt(st, k.company_id, v.company_id, &Stmt::i64));
    VORLA_TRY(v.created_at, st.text_view(k.created_at));
    VORLA_TRY(v.updated_at, st.text_view(k.updated_at));
    return {};
}

void append_int(std::string& out, std::int64_t n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// One row as the TenderProject record writes itself: the same members, order and
// texts, with the keys written as fixed pieces.
void append_project(std::string& out, const ProjectView& v, std::string& stage) {
    using ipc::json::append_escaped;
    using namespace std::string_view_literals;
    out += "{\"id\":"sv;
    append_int(out, v.id);
    out += ",\"code\":"sv;
    append_escaped(out, v.code);
    out += ",\"name\":"sv;
    append_escaped(out, v.name);
    out += ",\"category\":"sv;
    append_escaped(out, v.category);
    out += ",\"deadline\":"sv;
    if (v.deadline) append_escaped(out, *v.deadline);
    else out += "null"sv;
    out += ",\"owner\":"sv;
    append_escaped(out, v.owner);
    out += ",\"stage\":"sv;
    append_escaped(out, v.stage);
    out += ",\"derivedStage\":"sv;
    stage.clear();
    append_derived_stage(stage, v.status, v.file_cnt, v.parsed_cnt, v.doc_cnt);
    append_escaped(out, stage);
    out += ",\"status\":"sv;
    append_escaped(out, v.status);
    out += ",\"budget\":"sv;
    if (v.budget) out += ipc::json::number_text(*v.budget);
    else out += "null"sv;
    out += ",\"remark\":"sv;
    append_escaped(out, v.remark);
    out += ",\"companyId\":"sv;
    if (v.company_id) append_int(out, *v.company_id);
    else out += "null"sv;
    out += ",\"createdAt\":"sv;
    append_escaped(out, v.created_at);
    out += ",\"updatedAt\":"sv;
    append_escaped(out, v.updated_at);
    out += '}';
}

}  // namespace

Result<std::string> list_projects_json(Conn& c, const ProjectFilter& f) {
    VORLA_TRY(Stmt st, prepare_list(c, f));
    // The answer is written straight from the statement: no record per row. Its
    // buffer grows in large steps, so a long list is moved a few times rather
    // than at every doubling, and room reserved but never written costs no pages.
    constexpr std::size_t kRowRoom = 4096;
    std::string out;
    out.reserve(16 * kRowRoom);
    out += '[';
    std::optional<ProjectColumns> cols;
    ProjectView v;
    std::string stage;
    for (bool first = true;; first = false) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        if (!cols) {
            VORLA_TRY(auto k, project_columns(st));
            cols = k;
        }
        VORLA_CHECK(view_project(st, *cols, v));
        if (out.capacity() - out.size() < kRowRoom) out.reserve(out.capacity() * 4);
        if (!first) out += ',';
        append_project(out, v, stage);
    }
    out += ']';
    return out;
}

Result<std::int64_t> insert_project(Conn& c, const ProjectInput& in) {
    std::string now = util::now_rfc3339();
    auto st = c.prepare(
        "INSERT INTO tender_project (code,name,category,deadline,owner,stage,status,budget,remark,created_at,"
        "updated_at,uuid) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!st.ok()) return err("新建项目失败: " + st.error());
    bind_input(*st, in);
    st->bind(10, now).bind(11, now).bind(12, util::uuid_v7());
    auto r = st->run();
    if (!r.ok()) return err("新建项目失败: " + r.error());
    return c.last_insert_rowid();
}

Result<std::int64_t> create_project(Conn& c, const ProjectInput& in, std::optional<std::int64_t> company_id) {
    if (company_id) {
        VORLA_TRY(auto company, company::get_company(c, *company_id));
        if (!company) return err("所选企业不存在或已删除");
    }
    VORLA_TRY(std::int64_t id, insert_project(c, in));
    // The bidder binding is a separate statement: when it fails the project stays
    // created and follows the default company.
    if (company_id) VORLA_CHECK(set_project_company(c, id, company_id));
    return id;
}

Status update_project(Conn& c, std::int64_t id, const ProjectInput& in) {
    auto st = c.prepare(
        "UPDATE tender_project SET code=?,name=?,category=?,deadline=?,owner=?,stage=?,status=?,budget=?,remark=?,"
        "updated_at=? WHERE id=?");
    if (!st.ok()) return err("更新项目失败: " + st.error());
    bind_input(*st, in);
    st->bind(10, util::now_rfc3339()).bind(11, id);
    auto r = st->run();
    if (!r.ok()) return err("更新项目失败: " + r.error());
    if (c.changes() == 0) return err(kProjectMissing);
    return {};
}

Status set_project_company(Conn& c, std::int64_t id, std::optional<std::int64_t> company_id) {
    if (company_id) {
        auto st = c.prepare("SELECT COUNT(*) FROM company_profile WHERE id=?");
        if (!st.ok()) return err("查询企业失败: " + st.error());
        st->bind(1, *company_id);
        auto row = st->step();
        if (!row.ok()) return err("查询企业失败: " + row.error());
        auto n = st->i64(0);
        if (!n.ok()) return err("查询企业失败: " + n.error());
        if (*n == 0) return err("所选投标企业不存在或已删除");
    }
    auto st = c.prepare("UPDATE tender_project SET company_id=?, updated_at=? WHERE id=?");
    if (!st.ok()) return err("设置投标企业失败: " + st.error());
    st->bind(1, company_id).bind(2, util::now_rfc3339()).bind(3, id);
    auto r = st->run();
    if (!r.ok()) return err("设置投标企业失败: " + r.error());
    if (c.changes() == 0) return err(kProjectMissing);
    return {};
}

Status delete_project(Conn& c, std::int64_t id) {
    auto st = c.prepare("DELETE FROM tender_project WHERE id=?");
    if (!st.ok()) return err("删除项目失败: " + st.error());
    st->bind(1, id);
    auto r = st->run();
    if (!r.ok()) return err("删除项目失败: " + r.error());
    // An id that matches no row is not an error: the project is gone either
    // way, as after a second click or a delete from another window.
    return {};
}

}  // namespace telka_desktop_lib::store::tender
