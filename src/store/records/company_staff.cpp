// Staff of a company. The identity-card number is kept sealed in the row and
// opened only for listing.

#include "store/records/company.hpp"
#include "store/security/crypto.hpp"
#include "store/database/rows.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::company {


namespace {

// The sealed text for a number, or '' for an empty one.
Result<std::string> seal_id_card(const std::string& id_card) {
    // An empty number is stored as an empty string and not sealed, so an empty column means that
    // no number was entered. Both the row mapping and the update depend on that distinction.
    if (id_card.empty()) return std::string();
    return crypto::seal_field(id_card);
}

Result<Staff> map_staff_row(const Stmt& r) {
    Staff x;
    VORLA_TRY(x.id, rows::i64(r, "id"));
    VORLA_TRY(x.company_id, rows::i64(r, "company_id"));
    VORLA_TRY(x.name, rows::text(r, "name"));
    VORLA_TRY(x.title, rows::text(r, "title"));
    VORLA_TRY(std::string sealed, rows::text(r, "id_card_enc"));
    VORLA_TRY(x.social_security, rows::text(r, "social_security"));
    VORLA_TRY(x.cert_info, rows::text(r, "cert_info"));
    VORLA_TRY(x.contract_info, rows::text(r, "contract_info"));
    VORLA_TRY(x.created_at, rows::text(r, "created_at"));
    // A number that cannot be opened does not fail the row. `id_card` stays empty and the locked
    // flag is set, which lets a caller tell a locked number from one that was never entered.
    if (!sealed.empty()) {
        auto opened = crypto::open_field(sealed);
        if (opened.ok()) x.id_card = std::move(opened).value();
        else x.id_card_locked = true;  // stored, but this machine lacks the key
    }
    return x;
}

}  // namespace

Result<std::vector<Staff>> list_staff(Conn& c, std::int64_t company_id) {
    VORLA_TRY(Stmt st, c.prepare("SELECT * FROM staff WHERE company_id=? ORDER BY id"));
    st.bind(1, company_id);
    return collect_rows<Staff>(st, [](const Stmt& row) { return map_staff_row(row); });
}

Result<std::int64_t> insert_staff(Conn& c, std::int64_t company_id, const StaffInput& in) {
    // Sealing comes first, so if it fails the function returns before any row is written.
    VORLA_TRY(std::string sealed, seal_id_card(in.id_card));
    auto st = c.prepare(
        "INSERT INTO staff (company_id,name,title,id_card_enc,social_security,cert_info,contract_info,created_at,uuid)"
        " VALUES (?,?,?,?,?,?,?,?,?)");
    if (!st.ok()) return err("新建人员失败: " + st.error());
    st->bind_all(company_id, in.name, in.title, sealed, in.social_security, in.cert_info, in.contract_info,
                 util::now_rfc3339(), util::uuid_v7());
    if (auto r = st->run(); !r.ok()) return err("新建人员失败: " + r.error());
    return c.last_insert_rowid();
}

Status update_staff(Conn& c, std::int64_t id, const StaffInput& in) {
    // Holds the sealed text to write back unchanged, and is set in one case only. A new number
    // replaces the stored one; an empty number clears a stored one that can be opened here; an
    // empty number leaves a stored one that cannot be opened as it is.
    std::optional<std::string> keep;
    if (in.id_card.empty()) {
        // A number sealed under a key this machine does not hold lists as empty;
        // an edit that passes that empty value back must not erase it.
        auto st = c.prepare("SELECT id_card_enc FROM staff WHERE id=?");
        if (!st.ok()) return err("更新人员失败: " + st.error());
        st->bind(1, id);
        auto row = st->step();
        if (!row.ok()) return err("更新人员失败: " + row.error());
        // `step` yields false when there is no row, so an unknown id is reported here before
        // anything is written.
        if (!*row) return err("人员不存在");
        auto stored = st->text(0);
        if (!stored.ok()) return err("更新人员失败: " + stored.error());
        // Opening is tried only to learn whether it works, and the opened text is discarded. If it
        // does work, the user could see the number, so an empty field is a deliberate removal.
        if (!stored->empty() && !crypto::open_field(*stored).ok()) keep = *stored;
    }
    std::string sealed;
    if (keep) {
        sealed = *keep;
    } else {
        VORLA_TRY(sealed, seal_id_card(in.id_card));
    }
    auto st = c.prepare(
        "UPDATE staff SET name=?,title=?,id_card_enc=?,social_security=?,cert_info=?,contract_info=? WHERE id=?");
    if (!st.ok()) return err("更新人员失败: " + st.error());
    st->bind_all(in.name, in.title, sealed, in.social_security, in.cert_info, in.contract_info, id);
    if (auto r = st->run(); !r.ok()) return err("更新人员失败: " + r.error());
    // Still needed after the check above, which runs only when the number is empty. With a number
    // given, this is the one place that notices an unknown id.
    if (c.changes() == 0) return err("人员不存在");
    return {};
}

// Succeeds when no row has this id, in contrast to the update.
Status delete_staff(Conn& c, std::int64_t id) {
    auto st = c.prepare("DELETE FROM staff WHERE id=?");
    if (!st.ok()) return err("删除人员失败: " + st.error());
    st->bind(1, id);
    if (auto r = st->run(); !r.ok()) return err("删除人员失败: " + r.error());
    return {};
}

Result<std::vector<StaffAttachment>> list_staff_attachments(Conn& c, std::int64_t staff_id) {
    // The columns are named in a fixed order because they are read by position below. Changing
    // this list means changing the indexes 0 to 4 with it.
    VORLA_TRY(Stmt st, c.prepare(
        "SELECT id,staff_id,kind,file_path,created_at FROM staff_attachment WHERE staff_id=? ORDER BY id"));
    st.bind(1, staff_id);
    std::vector<StaffAttachment> out;
    for (;;) {
        // An error while stepping ends the whole call, so the caller gets either the complete list
        // or an error, not a partial list. No rows gives an empty list.
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        StaffAttachment a;
        VORLA_TRY(a.id, st.i64(0));
        VORLA_TRY(a.staff_id, st.i64(1));
        VORLA_TRY(a.kind, st.text(2));
        VORLA_TRY(a.file_path, st.text(3));
        VORLA_TRY(a.created_at, st.text(4));
        out.push_back(std::move(a));
    }
    return out;
}

// Deletes the row alone; the file that `file_path` names is not touched here.
Status delete_staff_attachment(Conn& c, std::int64_t id) {
    auto st = c.prepare("DELETE FROM staff_attachment WHERE id=?");
    if (!st.ok()) return err("删除人员证件失败: " + st.error());
    st->bind(1, id);
    if (auto r = st->run(); !r.ok()) return err("删除人员证件失败: " + r.error());
    return {};
}

}  // namespace telka_desktop_lib::store::company
