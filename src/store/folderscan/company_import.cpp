// The import of a company folder's confirmed files: each file copied into the
// data folder and written as one row; a failing pick is listed and the rest go on.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include "base/app_dir.hpp"
#include "json/json_write.hpp"
#include "misc/pathguard.hpp"
#include "store/folderscan/company_scan.hpp"
#include "store/records/company.hpp"
#include "store/records/company_paths.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::folderscan {

namespace json = ipc::json;
namespace fs = std::filesystem;

// The quoted words are the JSON spelling of the targets, so changing one changes what the other
// side has to send.
VORLA_JSON_ENUM(PickTarget, W{"license", PickTarget::License}, W{"cert", PickTarget::Cert},
                W{"perf", PickTarget::Perf}, W{"finance", PickTarget::Finance}, W{"staff", PickTarget::Staff},
                W{"unknown", PickTarget::Unknown})

VORLA_JSON_DEFINE(CompanyPick, "CompanyPick", json::req("rel", &CompanyPick::rel),
                  json::req("target", &CompanyPick::target), json::req("title", &CompanyPick::title),
                  json::def("role", &CompanyPick::role), json::def("reportType", &CompanyPick::report_type),
                  json::def("person", &CompanyPick::person), json::def("year", &CompanyPick::year))

VORLA_JSON_DEFINE_WRITE(CompanyImportResult, "CompanyImportResult",
                        json::req("license", &CompanyImportResult::license),
                        json::req("certs", &CompanyImportResult::certs),
                        json::req("perfs", &CompanyImportResult::perfs),
                        json::req("finance", &CompanyImportResult::finance),
                        json::req("staffNew", &CompanyImportResult::staff_new),
                        json::req("staffFiles", &CompanyImportResult::staff_files),
                        json::req("failed", &CompanyImportResult::failed))

namespace {

// The file types the path guard is told to accept; a pick it refuses ends up in the failed list.
const misc::pathguard::Extensions kImportExt{"jpg", "jpeg", "png", "bmp", "webp", "pdf"};
constexpr const char* kImportLabel = "资料导入";

// Kinds that say nothing about a person's qualifications.
bool plain_kind(std::string_view k) {
    // Compares the whole title, so one with anything added to it is not plain and goes into the
    // person's certificate notes.
    return k == "身份证" || k == "毕业证" || k == "社保证明" || k == "其他证件" || k == "个人业绩证明";
}

std::string trimmed(std::string_view s) { return util::trim_ws_copy(s); }

// An insert's outcome without its new id.
Status written(const Result<std::int64_t>& r) {
    if (!r) return err(r.error());
    return {};
}

// Copies through the checked descriptor, so a path component swapped for a
// link after the guard passed it is not followed.
Status copy_checked(const fs::path& canon, const fs::path& dest) {
    // The descriptor is a bare int with no owner object, so each way out of this function has to
    // close it.
    VORLA_TRY(int fd, misc::pathguard::open_checked_read(canon, kImportLabel));
    std::ofstream out(dest, std::ios::binary | std::ios::trunc);
    if (!out) {
        ::close(fd);
        return err("复制文件失败: " + std::string(std::strerror(errno)));
    }
    char buf[1 << 16];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A read interrupted by a signal has transferred nothing and is simply repeated.
            if (errno == EINTR) continue;
            // Saved at once, because the close and remove calls that follow may overwrite errno.
            int e = errno;
            ::close(fd);
            out.close();
            std::error_code ec;
            // Removes the partial copy. The error_code form does not throw on a file-system error,
            // so the read error remains the one reported.
            fs::remove(dest, ec);
            return err("复制文件失败: " + std::string(std::strerror(e)));
        }
        if (n == 0) break;
        out.write(buf, n);
        if (!out) break;
    }
    ::close(fd);
    out.close();
    // Tested after close, since close writes out the buffered rest and a full disk may show up
    // only there. A failed write in the loop lands here too.
    if (!out) {
        std::error_code ec;
        fs::remove(dest, ec);
        return err("复制文件失败: 写入失败");
    }
    return {};
}

// Splits at the full-width and the ASCII semicolon and drops blank pieces: "电工证；; 焊工证" gives two
// notes. The staff pass joins them again with the full-width one, so its notes end up with a
// single separator.
std::vector<std::string> split_notes(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    size_t i = 0;
    auto push = [&]() {
        std::string t = trimmed(cur);
        if (!t.empty()) out.push_back(std::move(t));
        cur.clear();
    };
    while (i < s.size()) {
        size_t at = i;
        char32_t cp = util::utf8_next(s, i);
        if (cp == U'；' || cp == U';')
            push();
        else
            cur.append(s.substr(at, i - at));
    }
    // The last note has no separator after it.
    push();
    return out;
}

}  // namespace

// Leaves the 32 hexadecimal digits of the usual text form, without its hyphens.
std::string compact_uuid() {
    std::string u = util::uuid_v7();
    std::string out;
    for (char ch : u)
        if (ch != '-') out += ch;
    return out;
}

// The unique prefix keeps two source files of the same name from overwriting each other in the one
// target folder, while the original name stays readable after the underscore.
std::string stored_copy_name(const fs::path& src) {
    std::string name = src.filename().string();
    // The resulting path is stored as text in a row, so a name that is not valid UTF-8 is
    // replaced.
    if (name.empty() || !util::utf8_valid(name)) name = "file";
    return compact_uuid() + "_" + name;
}

// Returns an error only when the company or its staff cannot be read at the start. After that each
// pick is guarded, copied and then written as a row, and its failure becomes an entry in failed.
// Staff records are completed in a second pass, once all files are in. No transaction is opened
// here, so the rows of earlier picks stay when a later one fails.
Result<CompanyImportResult> import_company_files(Conn& c, std::int64_t company_id,
                                                 const std::vector<ScannedFile>& files,
                                                 const std::vector<CompanyPick>& picks, const fs::path& dir) {
    VORLA_TRY(auto company, company::get_company(c, company_id));
    if (!company) return err("所选企业不存在或已删除");
    // A pick's rel is used as a lookup key and not as a path, so a file outside the scanned list
    // cannot be imported by naming it. The map points into files, and the first entry wins for a
    // repeated rel.
    std::map<std::string, const ScannedFile*> by_rel;
    for (const auto& f : files) by_rel.emplace(f.rel, &f);
    std::map<std::string, std::int64_t> staff_by_name;
    {
        VORLA_TRY(auto staff, company::list_staff(c, company_id));
        // Keyed by trimmed name because picks carry a name and no id. If two staff share a name,
        // the one listed last receives the files.
        for (const auto& s : staff) staff_by_name[trimmed(s.name)] = s.id;
    }

    CompanyImportResult res;
    std::map<std::string, int> cert_titles;
    std::map<std::int64_t, std::vector<std::string>> kinds_by_staff;
    std::vector<std::int64_t> staff_order;

    for (const auto& pick : picks) {
        // Skipped without a trace in the result: it counts neither as imported nor as failed.
        if (pick.target == PickTarget::Unknown) continue;
        auto fail = [&](const std::string& reason) { res.failed.push_back(pick.rel + "：" + reason); };
        auto found = by_rel.find(pick.rel);
        if (found == by_rel.end()) {
            fail("不在所选文件夹里");
            continue;
        }
        auto canon = misc::pathguard::guard_read_file(found->second->abs, kImportExt, kImportLabel);
        if (!canon) {
            fail(canon.error());
            continue;
        }
        std::error_code ec;
        // An existing folder is no error here. Doing this after the guard means that no folder is
        // created when all picks are refused.
        fs::create_directories(dir, ec);
        if (ec) {
            fail("创建资料目录失败: " + ec.message());
            continue;
        }
        const fs::path dest = dir / stored_copy_name(*canon);
        if (auto cp = copy_checked(*canon, dest); !cp) {
            fail(cp.error());
            continue;
        }
        const std::string stored = dest.string();
        std::string title = trimmed(pick.title);
        // A blank title falls back to one made from the file's relative path.
        if (title.empty()) title = clean_name(pick.rel);

        // Wrapped in a lambda so that the early returns of VORLA_TRY and VORLA_CHECK leave this
        // one pick and not the whole import. The cleanup after it then covers all targets alike.
        Status wrote = [&]() -> Status {
            switch (pick.target) {
                case PickTarget::Cert: {
                    // Numbers repeated titles within this run: three picks titled 资质证书 become
                    // 资质证书, 资质证书（第2页） and 资质证书（第3页）.
                    int n = ++cert_titles[title];
                    std::string name = n == 1 ? title : title + "（第" + std::to_string(n) + "页）";
                    VORLA_CHECK(written(
                        company::insert_cert(c, company_id, {name, "", "", std::nullopt, std::nullopt, stored})));
                    ++res.certs;
                    return {};
                }
                case PickTarget::Perf: {
                    company::PerformanceInput in{title, std::nullopt, "", std::nullopt, "", stored, kPerfImportRemark};
                    VORLA_CHECK(written(company::insert_performance(c, company_id, in)));
                    ++res.perfs;
                    return {};
                }
                case PickTarget::Finance: {
                    VORLA_CHECK(written(company::insert_finance(c, company_id, {pick.year, pick.report_type, stored, ""})));
                    ++res.finance;
                    return {};
                }
                case PickTarget::License: {
                    // Read afresh for each licence, because an earlier pick of the same run may
                    // have set the image. With an image present the file is added as a
                    // certificate, so the existing licence is not replaced.
                    VORLA_TRY(auto now, company::get_company(c, company_id));
                    if (!now) return err("企业不存在");
                    if (!util::is_blank(now->license_image)) {
                        VORLA_CHECK(written(
                            company::insert_cert(c, company_id, {title, "", "", std::nullopt, std::nullopt, stored})));
                        ++res.certs;
                        return {};
                    }
                    // Carries the current profile over field by field, so the input differs from
                    // the stored record in the image alone. A field added to the profile has to be
                    // added here too.
                    company::CompanyInput in{now->name,           now->credit_code,    now->legal_person,
                                             now->reg_capital,    now->address,        now->established_at,
                                             now->business_scope, stored};
                    VORLA_CHECK(written(company::save_profile(c, company_id, in)));
                    res.license = true;
                    return {};
                }
                case PickTarget::Staff: {
                    const std::string name = trimmed(pick.person);
                    if (name.empty()) return err("没填姓名");
                    std::int64_t staff_id = 0;
                    if (auto s = staff_by_name.find(name); s != staff_by_name.end()) {
                        staff_id = s->second;
                    } else {
                        VORLA_TRY(staff_id, company::insert_staff(c, company_id,
                                                                  {name, trimmed(pick.role), "", "", "", ""}));
                        // Registers the new person at once, so the next file with this name is
                        // attached to the same row instead of creating a second one.
                        staff_by_name[name] = staff_id;
                        ++res.staff_new;
                    }
                    auto ins = [&]() -> Status {
                        VORLA_TRY(auto st, c.prepare("INSERT INTO staff_attachment (staff_id,kind,file_path,"
                                                     "created_at,uuid) VALUES (?,?,?,?,?)"));
                        st.bind_all(staff_id, title, stored, util::now_rfc3339(), util::uuid_v7());
                        return st.run();
                    };
                    if (auto r = ins(); !r) return err("保存人员证件失败: " + r.error());
                    ++res.staff_files;
                    if (!kinds_by_staff.count(staff_id)) staff_order.push_back(staff_id);
                    // Recorded after the attachment row is written, so the staff pass draws no
                    // notes from a file that failed.
                    kinds_by_staff[staff_id].push_back(title);
                    return {};
                }
                case PickTarget::Unknown:
                    break;
            }
            return {};
        }();
        if (!wrote) {
            // Without its row the copy would be left in the folder with nothing pointing to it.
            // The result of the removal is ignored, and the error reported is that of the row.
            fs::remove(dest, ec);
            fail(wrote.error());
        }
    }

    // Staff pass: posts, social-insurance and certificate notes from what came in.
    std::map<std::string, std::string> roles;
    // When several picks give a role for one person, the last role that is not blank is used.
    for (const auto& pick : picks)
        if (pick.target == PickTarget::Staff && !util::is_blank(pick.role))
            roles[trimmed(pick.person)] = trimmed(pick.role);
    if (kinds_by_staff.empty()) return res;
    // Listed again because people added above are missing from the first list, of which only names
    // and ids were kept.
    auto staff = company::list_staff(c, company_id);
    if (!staff) {
        // The rows and copies above stay; say what could not be finished.
        res.failed.push_back("人员信息：" + staff.error());
        return res;
    }
    for (const auto& s : *staff) {
        auto k = kinds_by_staff.find(s.id);
        if (k == kinds_by_staff.end()) continue;
        // Starts from the stored values, so what the steps below leave alone is written back as it
        // was.
        company::StaffInput in{s.name, s.title, s.id_card, s.social_security, s.cert_info, s.contract_info};
        // A post already on record is kept. The lookup matters for people who existed before, and
        // for new ones whose first file carried no role.
        if (util::is_blank(in.title)) {
            auto r = roles.find(trimmed(s.name));
            in.title = r == roles.end() ? std::string() : r->second;
        }
        // Filled in only when the field is blank and a file titled exactly 社保证明 was attached in
        // this run.
        if (util::is_blank(in.social_security) &&
            std::find(k->second.begin(), k->second.end(), "社保证明") != k->second.end())
            in.social_security = kSocialProvided;
        // Adds new certificate titles behind the existing notes without repeating any. With
        // "电工证;焊工证" on record and files titled 焊工证, 身份证 and 安全员证, the result is "电工证；焊工证；安全员证".
        std::vector<std::string> parts = split_notes(s.cert_info);
        for (const auto& kind : k->second)
            if (!plain_kind(kind) && std::find(parts.begin(), parts.end(), kind) == parts.end()) parts.push_back(kind);
        in.cert_info.clear();
        for (size_t i = 0; i < parts.size(); ++i) in.cert_info += (i ? "；" : "") + parts[i];
        // One person's failed update is listed under their name, and the loop goes on with the
        // next.
        if (auto u = company::update_staff(c, s.id, in); !u) res.failed.push_back(trimmed(s.name) + "：" + u.error());
    }
    return res;
}

}  // namespace telka_desktop_lib::store::folderscan

namespace telka_desktop_lib::commands {

// Writes the bytes under a fresh name and returns the full path. The extension is expected without
// its dot, which is added here.
Result<std::string> save_company_scan_into(const std::filesystem::path& data_dir, std::string_view prefix,
                                           const std::vector<std::uint8_t>& bytes, std::string_view ext) {
    namespace fs = std::filesystem;
    const fs::path dir = data_dir / "company-scans";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return err("创建扫描件目录失败: " + ec.message());
    const fs::path p = dir / (std::string(prefix) + "-" + store::folderscan::compact_uuid() + "." + std::string(ext));
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) return err("保存扫描件失败: " + std::string(std::strerror(errno)));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test so that an error while flushing is noticed; the incomplete file is
    // then removed.
    out.close();
    if (!out) {
        fs::remove(p, ec);
        return err("保存扫描件失败: 写入失败");
    }
    return p.string();
}

Result<std::string> save_company_scan(std::string_view prefix, const std::vector<std::uint8_t>& bytes,
                                      std::string_view ext) {
    VORLA_TRY(auto data, store::app_data_dir());
    return save_company_scan_into(data, prefix, bytes, ext);
}

// Turns a path given for a record into one that may be stored. An empty path stays empty, a path
// that already passes the record check is returned unchanged, and anything else is read through
// the guard and copied.
Result<std::string> adopt_record_file_into(const std::filesystem::path& data_dir, std::string_view path,
                                           const store::company::RecordFileKind& kind, std::string_view prefix) {
    if (path.empty()) return std::string();
    // Saving a record again with its stored path ends here, so no further copy is made each time.
    if (store::company::check_record_path_in(data_dir, path, kind).ok()) return std::string(path);
    // The read guard decides what may be read at all (protected folders,
    // links, types, size); only what it passes is copied.
    VORLA_TRY(auto file, misc::pathguard::read_guarded(std::filesystem::path(std::string(path)), kind.extensions,
                                                       kind.label, kind.label));
    // Taken from the canonical path, so the real file's type counts and not that of a link.
    // "Scan.JPEG" goes through ".jpeg" and "jpeg" to "jpg".
    std::string ext = util::lower_ascii(file.canonical.extension().string());
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    if (ext == "jpeg") ext = "jpg";
    return save_company_scan_into(data_dir, prefix, file.bytes, ext);
}

Result<std::string> adopt_record_file(std::string_view path, const store::company::RecordFileKind& kind,
                                      std::string_view prefix) {
    // Tested before the data folder is looked up, so a record without a file succeeds even when
    // that lookup would fail.
    if (path.empty()) return std::string();
    VORLA_TRY(auto data, store::app_data_dir());
    return adopt_record_file_into(data, path, kind, prefix);
}

}  // namespace telka_desktop_lib::commands
