// Commands of companies, their records and the dictionaries: thin readers of
// the arguments over the store operations.
#include <filesystem>

#include "commands/field_caps.hpp"
#include "commands/tender_inputs.hpp"
#include "ipc/dispatch.hpp"
#include "store/folderscan/company_scan.hpp"
#include "store/records/company.hpp"
#include "store/records/company_paths.hpp"
#include "store/records/dict.hpp"

namespace telka_desktop_lib::ipc {

namespace {

namespace company = store::company;
namespace dict = store::dict;

// A command that takes one integer key and runs one operation under the lock.
template <class F>
void add_by_id(Registry& reg, const char* name, const char* key, F op) {
    // The handler outlives this call, so key and op are captured by value. For key that copies
    // only the pointer, which holds because the callers pass string literals; a name built at run
    // time would dangle.
    reg.add(name, [key, op](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>(key));
        // Taken after the argument is read, so a missing or malformed id returns without touching
        // the lock. The guard stays alive until op has built its reply.
        VORLA_TRY(auto g, db->conn());
        return op(g.get(), id);
    });
}

// A command that takes an integer key and an `input` record: its text fields
// are checked against their caps and, with `adopt`, its file is taken into the
// store, before the lock is taken. `adopt` answers the copy it made ("" for
// none); a record that is then not saved keeps no copy behind.
template <class In, class F>
void add_with_input(Registry& reg, const char* name, const char* key, F op,
                    Result<std::string> (*adopt)(In&) = nullptr) {
    // The order matters: read the arguments, check the caps, adopt the file, then lock and save.
    // Copying a large file therefore does not hold up other commands waiting for the connection.
    reg.add(name, [key, op, adopt](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>(key));
        VORLA_TRY(In input, c.arg<In>("input"));
        // Runs before adopt, so a record with an overlong field is refused before a file has been
        // copied for it.
        VORLA_CHECK(commands::caps::check_input(input));
        // Stays empty when no adopt was given or when adopt made no copy; the cleanup below relies
        // on that to know there is nothing to remove.
        std::string copy;
        if (adopt) {
            // Besides answering the copy, adopt rewrites the path inside input, so op below
            // receives the path of the kept file and not the one the user picked.
            VORLA_TRY(copy, adopt(input));
        }
        // The inner lambda catches the early returns: if db->conn() fails, its error lands in r
        // and not straight in the caller, so the cleanup still runs. It also ends the guard's life
        // before the file is removed.
        Reply r = [&]() -> Reply {
            VORLA_TRY(auto g, db->conn());
            return op(g.get(), id, input);
        }();
        // Only a copy made by this very call is removed. An update that names an already kept file
        // has an empty copy here, so a failed save leaves that file in place.
        if (!r.ok() && !copy.empty()) {
            std::error_code ec;
            // The error_code overload does not throw when removal fails. The result is ignored on
            // purpose of r: the caller gets the error that stopped the save.
            std::filesystem::remove(copy, ec);
        }
        return r;
    });
}

}  // namespace

namespace {

// Unlike the certificate, performance and finance files, the licence image is only checked here:
// the input is const, so its path is neither copied nor rewritten.
Status check_company_path(const company::CompanyInput& in) {
    return company::check_record_path(in.license_image, company::licence_image_kind());
}

// A scan, proof or finance file picked from anywhere is kept as a copy in the
// data folder, and the record names the copy; answers the copy made, if any.
Result<std::string> adopt(std::string& path, const company::RecordFileKind& kind, const char* prefix) {
    VORLA_TRY(std::string kept, commands::adopt_record_file(path, kind, prefix));
    // Must come before path is overwritten, since an unchanged path is the sign that no copy was
    // made. With path "a.png" and kept "b.png" the answer is "b.png"; with both "a.png" it is "",
    // and the caller then has nothing to undo.
    std::string made = kept == path ? std::string() : kept;
    path = std::move(kept);
    return made;
}
// These wrappers fit the plain function pointer that add_with_input takes; each picks the path
// field, the accepted file kind and the prefix for its record type.
Result<std::string> adopt_cert_path(company::CertInput& in) {
    return adopt(in.image_path, company::cert_image_kind(), "cert");
}
Result<std::string> adopt_perf_path(company::PerformanceInput& in) {
    return adopt(in.proof_path, company::proof_file_kind(), "perf");
}
Result<std::string> adopt_finance_path(company::FinanceInput& in) {
    return adopt(in.file_path, company::finance_file_kind(), "finance");
}

}  // namespace

void register_company_handlers(Registry& reg) {
    reg.add("company_list", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto g, db->conn());
        return reply(company::list_companies(g.get()));
    });
    reg.add("company_get_default", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto g, db->conn());
        return reply(company::default_company(g.get()));
    });
    add_by_id(reg, "company_for_project", "projectId",
              [](store::Conn& c, int64_t id) { return reply(company::project_company(c, id)); });
    // There is no id to read, so add_with_input does not fit; the caps and path checks are
    // repeated here, again ahead of the lock.
    reg.add("company_create", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto input, c.arg<company::CompanyInput>("input"));
        VORLA_CHECK(commands::caps::check_input(input));
        VORLA_CHECK(check_company_path(input));
        VORLA_TRY(auto g, db->conn());
        return reply(company::create_company(g.get(), input));
    });
    reg.add("company_save_profile", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        // An absent id is not an error here: it goes on to save_profile as an empty optional.
        VORLA_TRY(auto id, c.opt<int64_t>("id"));
        VORLA_TRY(auto input, c.arg<company::CompanyInput>("input"));
        VORLA_CHECK(commands::caps::check_input(input));
        VORLA_CHECK(check_company_path(input));
        VORLA_TRY(auto g, db->conn());
        return reply(company::save_profile(g.get(), id, input));
    });
    add_by_id(reg, "company_set_default", "id",
              [](store::Conn& c, int64_t id) { return reply(company::set_default(c, id)); });
    add_by_id(reg, "company_delete", "id",
              [](store::Conn& c, int64_t id) { return reply(company::delete_company(c, id)); });

    // Certificates
    add_by_id(reg, "cert_list", "companyId",
              [](store::Conn& c, int64_t id) { return reply(company::list_certs(c, id)); });
    add_with_input<company::CertInput>(reg, "cert_create", "companyId", [](store::Conn& c, int64_t id, const auto& in) {
        return reply(company::insert_cert(c, id, in));
    }, adopt_cert_path);
    // The same helper serves create and update, but the integer changes meaning: the owning
    // company's id for a create, the record's own id for an update.
    add_with_input<company::CertInput>(reg, "cert_update", "id", [](store::Conn& c, int64_t id, const auto& in) {
        return reply(company::update_cert(c, id, in));
    }, adopt_cert_path);
    add_by_id(reg, "cert_delete", "id", [](store::Conn& c, int64_t id) { return reply(company::delete_cert(c, id)); });
    // The integer here is a number of days and not a record id; add_by_id only needs an int64 to
    // hand on.
    add_by_id(reg, "cert_expiring", "withinDays", [](store::Conn& c, int64_t days) {
        return reply(company::expiring_certs(c, days));
    });

    // Staff
    add_by_id(reg, "staff_list", "companyId",
              [](store::Conn& c, int64_t id) { return reply(company::list_staff(c, id)); });
    // Staff records pass no adopt, so the file step and its cleanup are skipped. The input type
    // has to be spelled out, as nothing in the arguments lets the compiler deduce it.
    add_with_input<company::StaffInput>(reg, "staff_create", "companyId",
                                        [](store::Conn& c, int64_t id, const auto& in) {
                                            return reply(company::insert_staff(c, id, in));
                                        });
    add_with_input<company::StaffInput>(reg, "staff_update", "id", [](store::Conn& c, int64_t id, const auto& in) {
        return reply(company::update_staff(c, id, in));
    });
    add_by_id(reg, "staff_delete", "id", [](store::Conn& c, int64_t id) { return reply(company::delete_staff(c, id)); });
    // Listing goes by the staff member's id, while the delete below takes the id of the attachment
    // itself.
    add_by_id(reg, "staff_attachment_list", "staffId", [](store::Conn& c, int64_t id) {
        return reply(company::list_staff_attachments(c, id));
    });
    add_by_id(reg, "staff_attachment_delete", "id",
              [](store::Conn& c, int64_t id) { return reply(company::delete_staff_attachment(c, id)); });

    // Performance
    add_by_id(reg, "perf_list", "companyId", [](store::Conn& c, int64_t id) {
        return reply(company::list_performances(c, id));
    });
    add_with_input<company::PerformanceInput>(reg, "perf_create", "companyId",
                                              [](store::Conn& c, int64_t id, const auto& in) {
                                                  return reply(company::insert_performance(c, id, in));
                                              }, adopt_perf_path);
    // An edit that picks a new proof file goes through adoption just as a create does; one that
    // sends back the kept path unchanged makes no new copy to clean up.
    add_with_input<company::PerformanceInput>(reg, "perf_update", "id",
                                              [](store::Conn& c, int64_t id, const auto& in) {
                                                  return reply(company::update_performance(c, id, in));
                                              }, adopt_perf_path);
    add_by_id(reg, "perf_delete", "id",
              [](store::Conn& c, int64_t id) { return reply(company::delete_performance(c, id)); });

    // Finance
    add_by_id(reg, "finance_list", "companyId", [](store::Conn& c, int64_t id) {
        return reply(company::list_finances(c, id));
    });
    add_with_input<company::FinanceInput>(reg, "finance_create", "companyId",
                                          [](store::Conn& c, int64_t id, const auto& in) {
                                              return reply(company::insert_finance(c, id, in));
                                          }, adopt_finance_path);
    add_with_input<company::FinanceInput>(reg, "finance_update", "id", [](store::Conn& c, int64_t id, const auto& in) {
        return reply(company::update_finance(c, id, in));
    }, adopt_finance_path);
    add_by_id(reg, "finance_delete", "id",
              [](store::Conn& c, int64_t id) { return reply(company::delete_finance(c, id)); });

    // Dictionaries
    reg.add("dict_list", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        // Without dictType the empty optional is passed on to the listing; the argument narrows
        // the request and is not required.
        VORLA_TRY(auto type, c.opt<std::string>("dictType"));
        VORLA_TRY(auto g, db->conn());
        return reply(dict::list(g.get(), type));
    });
    reg.add("dict_create", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto input, c.arg<dict::DictInput>("input"));
        VORLA_CHECK(commands::caps::check_input(input));
        VORLA_TRY(auto g, db->conn());
        return reply(dict::create(g.get(), input));
    });
    add_with_input<dict::DictInput>(reg, "dict_update", "id", [](store::Conn& c, int64_t id, const auto& in) {
        return reply(dict::update(c, id, in));
    });
    add_by_id(reg, "dict_delete", "id", [](store::Conn& c, int64_t id) { return reply(dict::remove(c, id)); });
}

}  // namespace telka_desktop_lib::ipc
