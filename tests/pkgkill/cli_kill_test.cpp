// vorla-cli killed with SIGKILL in the middle of a package export or import, a
// backup or a restore staging: afterwards the old state or the whole new one,
// never a half-written file, a torn backup or rows naming missing files.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "store/backup/restore.hpp"
#include "store/database/sqlite.hpp"
#include "store/pkg/import.hpp"
#include "store/pkg/sha256.hpp"
#include "support/command_env.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
namespace tdl = telka_desktop_lib;

extern char** environ;

namespace cli_kill {

using Clock = std::chrono::steady_clock;

// vorla-cli with the given home variables, output thrown away.
pid_t spawn_cli_with(const std::vector<std::string>& home_vars, const std::string& command, const json& args) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v(*e);
        if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_DATA_HOME=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
            v.rfind("VORLA_CREDENTIAL_STORE=", 0) == 0)
            continue;
        env.push_back(v);
    }
    for (auto& v : home_vars) env.push_back(v);
    std::vector<std::string> argv{VORLA_CLI_PATH, command, args.dump()};
    std::vector<char*> av, ev;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    for (auto& e : env) ev.push_back(e.data());
    ev.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, VORLA_CLI_PATH, &fa, nullptr, av.data(), ev.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("spawn vorla-cli failed");
    return pid;
}

// vorla-cli on the home's data folder.
pid_t spawn_cli(const vorla_test::TempHome& home, const std::string& command, const json& args) {
    return spawn_cli_with(vorla_test::home_env(home), command, args);
}

int wait_code(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
}

// Runs to the end; answers the seconds it took (the exit code must be 0).
double timed_run(const vorla_test::TempHome& home, const std::string& command, const json& args) {
    auto t0 = Clock::now();
    pid_t pid = spawn_cli(home, command, args);
    EXPECT_EQ(wait_code(pid), 0) << command;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A moment past the end of any run: the run is waited for, not killed.
constexpr double kAtTheEnd = std::numeric_limits<double>::infinity();

// Killed after `seconds`; answers true when it had already ended by itself.
bool kill_after(const vorla_test::TempHome& home, const std::string& command, const json& args, double seconds) {
    pid_t pid = spawn_cli(home, command, args);
    if (seconds == kAtTheEnd) {
        wait_code(pid);
        return true;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    bool ended = waitpid(pid, nullptr, WNOHANG) == pid;
    if (ended) return true;
    kill(pid, SIGKILL);
    wait_code(pid);
    return false;
}

// Killed as soon as `sql` (polled on its own connection) answers a count above 0.
bool kill_when(const vorla_test::TempHome& home, const fs::path& db, const std::string& sql, const std::string& command,
               const json& args) {
    pid_t pid = spawn_cli(home, command, args);
    auto c = tdl::store::Conn::open(db.string());
    bool seen = false;
    auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        if (c.ok()) {
            auto n = c->query_i64(sql);
            if (n.ok() && n->value_or(0) > 0) {
                seen = true;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    kill(pid, SIGKILL);
    wait_code(pid);
    return seen;
}

void write_random(const fs::path& p, size_t mib, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::ofstream f(p, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < mib; ++i) {
        for (size_t j = 0; j < block.size(); j += 8) {
            uint64_t v = rng();
            std::memcpy(block.data() + j, &v, 8);
        }
        f.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

// One read of the whole file: a character-by-character stream copy of the
// 64 MB backups took minutes in the sanitizer build (test code is unoptimised).
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string out(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<size_t>(in.gcount()));
    return out;
}

std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
    return out;
}

int64_t q(const fs::path& db, const std::string& sql) {
    auto c = tdl::store::Conn::open(db.string());
    if (!c.ok()) return -1;
    auto v = c->query_i64(sql);
    return v.ok() ? v->value_or(-1) : -1;
}

// PRAGMA integrity_check says "ok" and foreign_key_check finds nothing.
void expect_sound_db(const fs::path& db, const std::string& when) {
    auto c = tdl::store::Conn::open(db.string());
    ASSERT_TRUE(c.ok()) << when << ": " << c.error();
    EXPECT_EQ(c->query_text("PRAGMA integrity_check").value().value_or(""), "ok") << when;
    auto fk = c->prepare("PRAGMA foreign_key_check");
    ASSERT_TRUE(fk.ok()) << when;
    EXPECT_FALSE(fk->step().value()) << when << ": a row breaks a foreign key";
}

// Moments spread over an undisturbed run of `t` seconds, and one past its end
// (waited for: on a busy machine a later run may take far longer than `t`).
std::vector<double> moments(double t) {
    std::vector<double> out;
    out.push_back(0.02);
    for (int k = 1; k <= 7; ++k) out.push_back(t * k / 8.0);
    out.push_back(kAtTheEnd);
    return out;
}

// A project with two tender files of random bytes; answers its uuid.
std::string seed_project(vorla_test::CommandEnv& env, size_t mib) {
    fs::path src = env.root() / "src";
    fs::create_directories(src);
    write_random(src / "招标文件.pdf", mib, 7);
    write_random(src / "附件.pdf", 2, 8);
    env.add_tender_file(src / "招标文件.pdf");
    auto g = env.db().conn();
    auto& c = g.value();
    EXPECT_TRUE(c->exec("INSERT INTO tender_file (project_id, file_name, file_path, file_size, uuid) VALUES (1, '附件.pdf', '" +
                        (src / "附件.pdf").string() + "', 2097152, 'kill-f-2')")
                    .ok());
    EXPECT_TRUE(c->exec("INSERT INTO parse_result (project_id, file_id, category, title, uuid) VALUES (1, 1, 'qualification', '资质', 'kill-pr-1')").ok());
    EXPECT_TRUE(c->exec("INSERT INTO deviation (project_id, tender_clause, uuid) VALUES (1, '条款', 'kill-dv-1')").ok());
    return c->query_text("SELECT uuid FROM tender_project WHERE id=1").value().value_or("");
}

// The package's rows are all there or none; every file row matches its bytes.
void expect_whole_or_none(const fs::path& db, const std::string& project_uuid, const std::string& when) {
    auto c = tdl::store::Conn::open(db.string());
    ASSERT_TRUE(c.ok()) << when;
    int64_t projects = c->query_i64("SELECT COUNT(*) FROM tender_project WHERE uuid='" + project_uuid + "'").value().value_or(-1);
    ASSERT_LE(projects, 1) << when;
    int64_t files = c->query_i64("SELECT COUNT(*) FROM tender_file").value().value_or(-1);
    int64_t parse = c->query_i64("SELECT COUNT(*) FROM parse_result").value().value_or(-1);
    int64_t devs = c->query_i64("SELECT COUNT(*) FROM deviation").value().value_or(-1);
    if (projects == 0) {
        EXPECT_EQ(files, 0) << when;
        EXPECT_EQ(parse, 0) << when;
        EXPECT_EQ(devs, 0) << when;
    } else {
        EXPECT_EQ(files, 2) << when;
        EXPECT_EQ(parse, 1) << when;
        EXPECT_EQ(devs, 1) << when;
    }
    auto st = c->prepare("SELECT file_path, sha256, file_size FROM tender_file");
    ASSERT_TRUE(st.ok());
    while (st->step().value()) {
        fs::path p = st->text(0).value_or("");
        std::string bytes = slurp(p);
        EXPECT_TRUE(fs::is_regular_file(p)) << when << ": " << p;
        EXPECT_EQ(tdl::store::pkg::sha256_hex(bytes), st->text(1).value_or("")) << when << ": " << p;
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), st->i64(2).value_or(-1)) << when;
    }
}

bool staging_empty(const fs::path& data) {
    std::error_code ec;
    return !fs::exists(data / ".staging", ec) || fs::is_empty(data / ".staging", ec);
}

}  // namespace cli_kill

using namespace cli_kill;

TEST(CliKill, ProjectExportPlainAndSealed) {
    vorla_test::CommandEnv env;
    const std::string uuid = seed_project(env, 32);
    ASSERT_FALSE(uuid.empty());
    const fs::path out = env.root() / "out";
    fs::create_directories(out);
    const fs::path target = out / "项目.vorlaproj";
    for (const std::string pass : {"", "kill-test-pass"}) {
        SCOPED_TRACE(pass.empty() ? "plain" : "sealed");
        fs::remove(target);
        json args{{"projectId", 1}, {"savePath", target.string()}, {"passphrase", pass}};
        // Killed before any earlier file exists: no target, nothing new.
        const auto empty = listing(out);
        EXPECT_FALSE(kill_after(env.home(), "pkg_export_project", args, 0.05));
        EXPECT_EQ(listing(out), empty);
        const double t = timed_run(env.home(), "pkg_export_project", args);
        ASSERT_TRUE(fs::exists(target));
        std::string before = slurp(target);
        const auto names = listing(out);
        int replaced = 0;
        for (double at : moments(t)) {
            bool ended = kill_after(env.home(), "pkg_export_project", args, at);
            EXPECT_EQ(listing(out), names) << at;
            std::string now = slurp(target);
            if (now != before) {
                // A whole new package: it opens and every entry tests sound.
                auto [code, text] = vorla_test::run_capture("unzip -tqq " + vorla_test::shell_quote(target.string()) + " 2>&1");
                EXPECT_EQ(code, 0) << at << ": " << text;
                auto pkg = tdl::store::pkg::import::open_package(target);
                EXPECT_TRUE(pkg.ok()) << at;
                before = now;
                ++replaced;
            } else if (!pass.empty()) {
                // Sealed packages carry fresh salts: a finished run always changes the bytes.
                EXPECT_FALSE(ended) << at;
            }
        }
        // The last moment lies past the end of the run: that package was replaced whole.
        if (!pass.empty()) {
            EXPECT_GE(replaced, 1);
        }
    }
}

TEST(CliKill, ProjectImportSealed) {
    fs::path pkg;
    std::string uuid;
    vorla_test::CommandEnv a;
    uuid = seed_project(a, 64);
    pkg = a.root() / "p.vorlaproj";
    ASSERT_EQ(a.cli("pkg_export_project", json{{"projectId", 1}, {"savePath", pkg.string()}, {"passphrase", "import-kill-pass"}}.dump()).code, 0);
    json args{{"pkgPath", pkg.string()}, {"strategy", "useTheirs"}, {"passphrase", "import-kill-pass"}};

    // An undisturbed import into a scratch folder gives the run's length.
    double t = 0;
    {
        vorla_test::TempHome scratch;
        t = timed_run(scratch, "pkg_import_project", args);
    }
    vorla_test::TempHome b;
    ASSERT_EQ(wait_code(spawn_cli(b, "store-check", json::object())), 0);
    const fs::path data = b.data_dir(), db = b.db();
    auto check = [&](const std::string& when) {
        // A start finishes a committed move and removes abandoned staging.
        ASSERT_EQ(wait_code(spawn_cli(b, "store-check", json::object())), 0) << when;
        expect_sound_db(db, when);
        expect_whole_or_none(db, uuid, when);
        EXPECT_TRUE(staging_empty(data)) << when;
        EXPECT_EQ(q(db, "SELECT COUNT(*) FROM setting WHERE key LIKE 'pkg.staging.%'"), 0) << when;
    };
    for (double at : moments(t)) {
        kill_after(b, "pkg_import_project", args, at);
        check("at " + std::to_string(at));
    }
    // As rows appear: right after the commit that names the staged files.
    for (int round = 0; round < 2; ++round) {
        bool seen = kill_when(b, db, "SELECT COUNT(*) FROM setting WHERE key LIKE 'pkg.staging.%'", "pkg_import_project", args);
        if (seen) {
            // Killed between the commit and the move: the rows are there, their files only in staging.
            EXPECT_FALSE(staging_empty(data));
        }
        check("after commit, round " + std::to_string(round));
    }
    EXPECT_EQ(q(db, "SELECT COUNT(*) FROM tender_project WHERE uuid='" + uuid + "'"), 1);
}

// A company with a certificate whose scan is a large file.
void seed_assets(vorla_test::CommandEnv& env, size_t mib) {
    fs::path scans = env.data_dir() / "company-scans";
    fs::create_directories(scans);
    write_random(scans / "cert.jpg", mib, 11);
    auto g = env.db().conn();
    auto& c = g.value();
    ASSERT_TRUE(c->exec("INSERT INTO company_profile (name, uuid) VALUES ('资产公司', 'kill-co-1')").ok());
    ASSERT_TRUE(c->exec("INSERT INTO cert (company_id, name, image_path, uuid) VALUES (1, '资质证书', '" +
                        (scans / "cert.jpg").string() + "', 'kill-ce-1')")
                    .ok());
    ASSERT_TRUE(c->exec("INSERT INTO performance (company_id, name, amount, amount_unit, uuid) VALUES (1, '业绩', 10, 'yuan', 'kill-pf-1')").ok());
}

TEST(CliKill, AssetExportAndImport) {
    vorla_test::CommandEnv a;
    seed_assets(a, 24);
    const fs::path out = a.root() / "assets-out";
    fs::create_directories(out);
    const fs::path target = out / "企业资产.vorlaasset";
    json args{{"savePath", target.string()}, {"passphrase", "asset-kill-pass"}};
    const double t = timed_run(a.home(), "pkg_export_assets", args);
    std::string before = slurp(target);
    const auto names = listing(out);
    int replaced = 0;
    for (double at : moments(t)) {
        kill_after(a.home(), "pkg_export_assets", args, at);
        EXPECT_EQ(listing(out), names) << at;
        std::string now = slurp(target);
        if (now == before) continue;
        auto [code, text] = vorla_test::run_capture("unzip -tqq " + vorla_test::shell_quote(target.string()) + " 2>&1");
        EXPECT_EQ(code, 0) << at << ": " << text;
        before = now;
        ++replaced;
    }
    EXPECT_GE(replaced, 1);

    // Imports killed midway: the company's rows all or none, a scan for every row that names one.
    vorla_test::TempHome b;
    ASSERT_EQ(wait_code(spawn_cli(b, "store-check", json::object())), 0);
    json in{{"pkgPath", target.string()}, {"passphrase", "asset-kill-pass"}};
    double ti = 0;
    {
        vorla_test::TempHome scratch;
        ti = timed_run(scratch, "pkg_import_assets", in);
    }
    for (double at : moments(ti)) {
        const std::string when = "import at " + std::to_string(at);
        kill_after(b, "pkg_import_assets", in, at);
        ASSERT_EQ(wait_code(spawn_cli(b, "store-check", json::object())), 0) << when;
        expect_sound_db(b.db(), when);
        const int64_t companies = q(b.db(), "SELECT COUNT(*) FROM company_profile WHERE uuid='kill-co-1'");
        EXPECT_EQ(q(b.db(), "SELECT COUNT(*) FROM cert WHERE uuid='kill-ce-1'"), companies) << when;
        EXPECT_EQ(q(b.db(), "SELECT COUNT(*) FROM performance WHERE uuid='kill-pf-1'"), companies) << when;
        auto c = tdl::store::Conn::open(b.db().string());
        ASSERT_TRUE(c.ok());
        auto st = c->prepare("SELECT image_path FROM cert WHERE image_path <> ''");
        ASSERT_TRUE(st.ok());
        while (st->step().value()) {
            fs::path p = st->text(0).value_or("");
            EXPECT_TRUE(fs::is_regular_file(p)) << when << ": " << p;
            EXPECT_EQ(fs::file_size(p), 24u << 20) << when << ": " << p;
        }
        EXPECT_TRUE(staging_empty(b.data_dir())) << when;
    }
    EXPECT_EQ(q(b.db(), "SELECT COUNT(*) FROM company_profile WHERE uuid='kill-co-1'"), 1);
}

TEST(CliKill, BackupExportPlainAndSealed) {
    vorla_test::CommandEnv env;
    {
        auto g = env.db().conn();
        auto& c = g.value();
        // Bulk in one of the store's own tables: a restore refuses tables it does not make.
        ASSERT_TRUE(c->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 64) "
                            "INSERT INTO setting(key, value) SELECT 'filler.' || i, hex(randomblob(524288)) FROM n")
                        .ok());
        ASSERT_TRUE(c->exec("INSERT INTO tender_project (name, uuid) VALUES ('备份中', 'bk-1')").ok());
    }
    const fs::path out = env.root() / "bk";
    fs::create_directories(out);
    const fs::path target = out / "vorla-backup.db";
    for (const std::string pass : {"", "backup-kill-pass"}) {
        SCOPED_TRACE(pass.empty() ? "plain" : "sealed");
        fs::remove(target);
        json args{{"savePath", target.string()}, {"passphrase", pass}};
        const auto empty = listing(out);
        kill_after(env.home(), "backup_export", args, 0.05);
        EXPECT_TRUE(listing(out) == empty || (listing(out) == std::set<std::string>{target.filename().string()}));
        fs::remove(target);
        const double t = timed_run(env.home(), "backup_export", args);
        std::string before = slurp(target);
        const auto names = listing(out);
        for (double at : moments(t)) {
            kill_after(env.home(), "backup_export", args, at);
            EXPECT_EQ(listing(out), names) << at;
            std::string now = slurp(target);
            if (now == before) continue;
            before = now;
            if (pass.empty()) {
                EXPECT_TRUE(tdl::store::backup::validate_backup(target).ok()) << at;
                EXPECT_EQ(q(target, "SELECT COUNT(*) FROM setting WHERE key LIKE 'filler.%'"), 64) << at;
            } else {
                // A whole sealed backup opens with its passphrase and stages cleanly.
                vorla_test::TempHome probe;
                fs::create_directories(probe.data_dir());
                auto staged = tdl::store::backup::stage_restore(probe.data_dir() / "x.db", target, pass);
                ASSERT_TRUE(staged.ok()) << at << ": " << staged.error();
                EXPECT_EQ(q(*staged, "SELECT COUNT(*) FROM tender_project WHERE uuid='bk-1'"), 1) << at;
            }
        }
    }
}

// A data folder on another file system than the target: the copy arrives whole too.
TEST(CliKill, PlainBackupToAnotherFileSystem) {
    struct stat shm {}, tmp {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(fs::temp_directory_path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    char tmpl[] = "/dev/shm/vorla-home-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path home = tmpl;
    const std::vector<std::string> vars{"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "share").string(),
                                        "XDG_CONFIG_HOME=" + (home / "config").string(), "VORLA_CREDENTIAL_STORE=none"};
    ASSERT_EQ(wait_code(spawn_cli_with(vars, "tender_create_project",
                                       json{{"input", {{"name", "跨盘"}, {"code", ""}, {"category", "货物"}, {"status", "进行中"}, {"deadline", nullptr},
                                                      {"owner", ""}, {"stage", ""}, {"budget", nullptr}, {"remark", ""}}}})), 0);
    vorla_test::TempHome out;
    const fs::path dir = out.root() / "bk", target = dir / "b.db";
    fs::create_directories(dir);
    ASSERT_EQ(wait_code(spawn_cli_with(vars, "backup_export", json{{"savePath", target.string()}, {"passphrase", ""}})), 0);
    EXPECT_EQ(listing(dir), std::set<std::string>{"b.db"});
    EXPECT_TRUE(tdl::store::backup::validate_backup(target).ok());
    EXPECT_EQ(q(target, "SELECT COUNT(*) FROM tender_project WHERE name='跨盘'"), 1);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // No work file is left beside the database either.
    for (auto it = fs::recursive_directory_iterator(home / "share"); it != fs::recursive_directory_iterator(); ++it)
        EXPECT_EQ(it->path().filename().string().find(".snapshot-"), std::string::npos) << it->path();
    std::error_code ec;
    fs::remove_all(home, ec);
}

TEST(CliKill, RestoreStaging) {
    vorla_test::TempHome b;
    ASSERT_EQ(wait_code(spawn_cli(b, "store-check", json::object())), 0);
    const fs::path db = b.db(), data = b.data_dir();
    {
        auto c = tdl::store::Conn::open(db.string());
        ASSERT_TRUE(c.ok());
        // Bulk in one of the store's own tables: a restore refuses tables it does not make.
        ASSERT_TRUE(c->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 120) "
                            "INSERT INTO setting(key, value) SELECT 'filler.' || i, hex(randomblob(524288)) FROM n")
                        .ok());
        ASSERT_TRUE(c->exec("INSERT INTO tender_project (name, uuid) VALUES ('恢复源', 'rs-1')").ok());
    }
    const fs::path src = b.root() / "src.db";
    ASSERT_EQ(wait_code(spawn_cli(b, "backup_export", json{{"savePath", src.string()}, {"passphrase", "restore-kill-pass"}})), 0);
    {
        auto c = tdl::store::Conn::open(db.string());
        ASSERT_TRUE(c->exec("DELETE FROM tender_project").ok());
    }
    json args{{"srcPath", src.string()}, {"passphrase", "restore-kill-pass"}};
    vorla_test::TempHome scratch;
    ASSERT_EQ(wait_code(spawn_cli(scratch, "store-check", json::object())), 0);
    const double t = timed_run(scratch, "backup_restore", args);
    const fs::path staged = db.string() + ".restore";
    for (double at : moments(t)) {
        SCOPED_TRACE(at);
        const auto before = listing(data);
        const int64_t rows_before = q(db, "SELECT COUNT(*) FROM tender_project");
        kill_after(b, "backup_restore", args, at);
        // The staged file is absent or whole; the live database is untouched.
        if (fs::exists(staged)) {
            EXPECT_TRUE(tdl::store::backup::validate_backup(staged).ok());
        }
        EXPECT_EQ(q(db, "SELECT COUNT(*) FROM tender_project"), rows_before);
        const bool pending = fs::exists(staged);
        // The next start applies a whole staging and clears every work file.
        ASSERT_EQ(wait_code(spawn_cli(b, "store-check", json::object())), 0);
        expect_sound_db(db, "restart");
        EXPECT_FALSE(fs::exists(staged));
        EXPECT_FALSE(fs::exists(db.string() + ".restore-tmp"));
        EXPECT_EQ(q(db, "SELECT COUNT(*) FROM tender_project"), pending ? 1 : rows_before);
        for (const auto& n : listing(data)) {
            // The database's own journal files come and go with its connections.
            if (before.count(n) || n == "vorla.db-wal" || n == "vorla.db-shm") continue;
            // Only the archive of the database a restore replaced is new.
            EXPECT_TRUE(pending && n.rfind("vorla.db.bak", 0) == 0) << n;
        }
        if (pending) {
            auto c = tdl::store::Conn::open(db.string());
            ASSERT_TRUE(c->exec("DELETE FROM tender_project").ok());
        }
    }
}
