#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "json/json_write.hpp"
#include "store/records/company.hpp"
#include "store/database/lookup.hpp"
#include "store/database/rows.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::company {


namespace {

Result<std::optional<CompanyProfile>> first_company(Conn& c, std::string_view sql, std::optional<std::int64_t> id) {
    VORLA_TRY(Stmt st, c.prepare(sql));
    if (id) st.bind(1, *id);
    VORLA_TRY(bool row, st.step());
    if (!row) return std::optional<CompanyProfile>{};
    VORLA_TRY(CompanyProfile p, map_company_row(st));
    return std::optional<CompanyProfile>(std::move(p));
}

void bind_profile(Stmt& st, const CompanyInput& in) {
    st.bind(1, in.name).bind(2, in.credit_code).bind(3, in.legal_person).bind(4, in.reg_capital);
    st.bind(5, in.address).bind(6, in.established_at).bind(7, in.business_scope).bind(8, in.license_image);
}

Status update_row(Conn& c, std::int64_t id, const CompanyInput& in) {
    auto st = c.prepare(
        "UPDATE company_profile SET name=?,credit_code=?,legal_person=?,reg_capital=?,address=?,established_at=?,"
        "business_scope=?,license_image=?,updated_at=? WHERE id=?");
    if (!st.ok()) return err("更新企业信息失败: " + st.error());
    bind_profile(*st, in);
    st->bind(9, util::now_rfc3339()).bind(10, id);
    if (auto r = st->run(); !r.ok()) return err("更新企业信息失败: " + r.error());
    return {};
}

Result<std::int64_t> insert_row(Conn& c, const CompanyInput& in, bool is_default, const char* phrase) {
    std::string now = util::now_rfc3339();
    auto st = c.prepare(
        "INSERT INTO company_profile (name,credit_code,legal_person,reg_capital,address,established_at,"
        "business_scope,license_image,extra_json,is_default,created_at,updated_at,uuid)"
        " VALUES (?,?,?,?,?,?,?,?,'',?,?,?,?)");
    if (!st.ok()) return err(phrase + st.error());
    bind_profile(*st, in);
    st->bind(9, std::int64_t{is_default ? 1 : 0}).bind(10, now).bind(11, now).bind(12, util::uuid_v7());
    if (auto r = st->run(); !r.ok()) return err(phrase + r.error());
    return c.last_insert_rowid();
}

}  // namespace

Result<CompanyProfile> map_company_row(const Stmt& st) {
    CompanyProfile p;
    VORLA_TRY(p.id, rows::i64(st, "id"));
    VORLA_TRY(p.name, rows::text(st, "name"));
    VORLA_TRY(p.credit_code, rows::text(st, "credit_code"));
    VORLA_TRY(p.legal_person, rows::text(st, "legal_person"));
    VORLA_TRY(p.reg_capital, rows::text(st, "reg_capital"));
    VORLA_TRY(p.address, rows::text(st, "address"));
    VORLA_TRY(p.established_at, rows::opt_text(st, "established_at"));
    VORLA_TRY(p.business_scope, rows::text(st, "business_scope"));
    VORLA_TRY(p.license_image, rows::text(st, "license_image"));
    VORLA_TRY(p.is_default, rows::i64(st, "is_default"));
    VORLA_TRY(p.created_at, rows::text(st, "created_at"));
    VORLA_TRY(p.updated_at, rows::text(st, "updated_at"));
    return p;
}

VORLA_JSON_DEFINE_WRITE(CompanyProfile, "CompanyProfile",
                        json::req("id", &CompanyProfile::id),
                        json::req("name", &CompanyProfile::name),
                        json::req("creditCode", &CompanyProfile::credit_code),
                        json::req("legalPerson", &CompanyProfile::legal_person),
                        json::req("regCapital", &CompanyProfile::reg_capital),
                        json::req("address", &CompanyProfile::address),
                        json::req("establishedAt", &CompanyProfile::established_at),
                        json::req("businessScope", &CompanyProfile::business_scope),
                        json::req("licenseImage", &CompanyProfile::license_image),
                        json::req("isDefault", &CompanyProfile::is_default),
                        json::req("createdAt", &CompanyProfile::created_at),
                        json::req("updatedAt", &CompanyProfile::updated_at))

Result<std::optional<CompanyProfile>> get_company(Conn& c, std::int64_t id) {
    return first_company(c, "SELECT * FROM company_profile WHERE id=?", id);
}

Result<std::optional<CompanyProfile>> default_company(Conn& c) {
    return first_company(c, "SELECT * FROM company_profile ORDER BY is_default DESC, id LIMIT 1", std::nullopt);
}

Result<std::optional<CompanyProfile>> project_company(Conn& c, std::int64_t project_id) {
    std::optional<std::int64_t> bound;
    {
        auto st = c.prepare("SELECT company_id FROM tender_project WHERE id=?");
        if (!st.ok()) return err("查询项目失败: " + st.error());
        st->bind(1, project_id);
        auto row = st->step();
        if (!row.ok()) return err("查询项目失败: " + row.error());
        if (!*row) return err("项目不存在或已删除");
        if (!st->is_null(0)) {
            auto v = st->i64(0);
            if (!v.ok()) return err("查询项目失败: " + v.error());
            bound = *v;
        }
    }
    if (!bound) return default_company(c);
    VORLA_TRY(auto company, get_company(c, *bound));
    if (!company) return err("这个项目的投标企业已被删除，请在项目信息里重新选择投标人");
    return company;
}

Result<std::vector<CompanyProfile>> list_companies(Conn& c) {
    VORLA_TRY(Stmt st, c.prepare("SELECT * FROM company_profile ORDER BY is_default DESC, id"));
    return collect_rows<CompanyProfile>(st, [](const Stmt& row) { return map_company_row(row); });
}

Result<std::int64_t> create_company(Conn& c, const CompanyInput& input) {
    CompanyInput in = input;
    in.name = util::trim_ws_copy(in.name);
    in.credit_code = util::trim_ws_copy(in.credit_code);
    if (in.name.empty()) return err("企业名称不能为空");
    {
        VORLA_TRY(Stmt st, c.prepare(
            "SELECT name FROM company_profile WHERE name=?1 OR (?2<>'' AND credit_code=?2) LIMIT 1"));
        st.bind(1, in.name).bind(2, in.credit_code);
        VORLA_TRY(bool row, st.step());
        if (row) {
            VORLA_TRY(std::string existing, st.text(0));
            return err("已有企业「" + existing + "」（名称或统一社会信用代码相同），不用重复新建");
        }
    }
    VORLA_TRY(auto count, c.query_i64("SELECT COUNT(*) FROM company_profile"));
    return insert_row(c, in, count.value_or(0) == 0, "新建企业失败: ");
}

Result<std::int64_t> save_profile(Conn& c, std::optional<std::int64_t> id, const CompanyInput& in) {
    if (id) {
        VORLA_TRY(auto existing, get_company(c, *id));
        // Answering the id of a row that was never written would tell the form
        // that its edits were saved.
        if (!existing) return err("企业不存在或已删除");
        VORLA_CHECK(update_row(c, *id, in));
        return *id;
    }
    VORLA_TRY(auto def, default_company(c));
    if (def) {
        VORLA_CHECK(update_row(c, def->id, in));
        return def->id;
    }
    return insert_row(c, in, true, "新建企业信息失败: ");
}

Status set_default(Conn& c, std::int64_t id) {
    VORLA_TRY(auto target, get_company(c, id));
    if (!target) return err("所选企业不存在或已删除");
    VORLA_TRY(auto current, default_company(c));
    if (current && current->id == id && current->is_default == 1) {
        // Already the marked default: nothing to write. (When no row carries the
        // mark yet, the lowest id is the default only by rule; mark it now so
        // exactly one row carries it.)
        return {};
    }
    VORLA_TRY(Tx tx, Tx::begin(c));
    if (current && current->id != id) {
        auto st = c.prepare("UPDATE tender_project SET company_id=? WHERE company_id IS NULL");
        if (!st.ok()) return err("固定老项目投标人失败: " + st.error());
        st->bind(1, current->id);
        if (auto r = st->run(); !r.ok()) return err("固定老项目投标人失败: " + r.error());
    }
    {
        auto st = c.prepare("UPDATE company_profile SET is_default = CASE WHEN id=? THEN 1 ELSE 0 END");
        if (!st.ok()) return err("设置本单位失败: " + st.error());
        st->bind(1, id);
        if (auto r = st->run(); !r.ok()) return err("设置本单位失败: " + r.error());
    }
    return tx.commit();
}

Status delete_company(Conn& c, std::int64_t id) {
    VORLA_TRY(auto company, get_company(c, id));
    if (!company) return err("企业不存在或已删除");
    VORLA_TRY(auto def, default_company(c));
    if (def && def->id == id)
        return err("「" + company->name + "」是本单位，不能删除；要删请先把别的企业设为本单位");
    VORLA_TRY(std::int64_t projects, query_count_i64(c, kCountProjectsOfCompany, id));
    VORLA_TRY(std::int64_t docs, query_count_i64(c, kCountKbDocsOfCompany, id));
    VORLA_TRY(std::int64_t materials, query_count_i64(c, kCountMaterialsOfCompany, id));
    std::string uses;
    auto add = [&](std::int64_t n, const char* what) {
        if (n <= 0) return;
        if (!uses.empty()) uses += "，";
        uses += std::to_string(n) + what;
    };
    add(projects, " 个项目以它为投标人");
    add(docs, " 份知识库资料归它");
    add(materials, " 条素材归它");
    if (!uses.empty()) return err("「" + company->name + "」还在使用：" + uses + "。请先改掉这些归属再删除");
    auto st = c.prepare("DELETE FROM company_profile WHERE id=?");
    if (!st.ok()) return err("删除企业失败: " + st.error());
    st->bind(1, id);
    if (auto r = st->run(); !r.ok()) return err("删除企业失败: " + r.error());
    return {};
}

}  // namespace telka_desktop_lib::store::company
