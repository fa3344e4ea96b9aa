// Shared pieces of the settings tests: an isolated home folder, an in-memory
// credential store with switchable failures, and a database with the two tables
// these services use.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "store/security/credstore.hpp"
#include "store/database/sqlite.hpp"

namespace vt {

namespace fs = std::filesystem;
using namespace telka_desktop_lib;

// Changes one environment variable for the life of the object. The environment belongs to the
// whole process, so create and destroy it while no other thread reads variables.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string at once, because the pointer from getenv may not survive the setenv
        // below.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        // A variable that did not exist is removed again, not left behind as an empty one.
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A fresh temporary HOME with XDG folders under it; removed afterwards.
class TempHome {
public:
    TempHome() {
        std::string tmpl = (fs::temp_directory_path() / "vorla-settings-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer.
        char* p = ::mkdtemp(tmpl.data());
        // The destructor does not run after a throw here, but nothing has been changed yet that
        // needs undoing.
        if (!p) throw std::runtime_error("mkdtemp failed");
        dir_ = fs::path(p);
        home_ = std::make_unique<ScopedEnv>("HOME", dir_.string());
        data_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (dir_ / ".local/share").string());
        config_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (dir_ / ".config").string());
        cred_ = std::make_unique<ScopedEnv>("VORLA_CREDENTIAL_STORE", "none");
    }
    ~TempHome() {
        // The variables are put back first, so they do not point into a folder that is being
        // deleted.
        home_.reset();
        data_.reset();
        config_.reset();
        cred_.reset();
        std::error_code ec;
        // A test may have taken away rights on the folder, which would stop the removal. Errors go
        // into ec because a destructor must not throw.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    std::unique_ptr<ScopedEnv> home_, data_, config_, cred_;
};

// The credential store as the tests want it to behave.
class MemoryCred : public store::credstore::Backend {
public:
    bool unavailable = false;   // lookups and writes fail as "store unavailable"
    bool refuse_writes = false;  // lookups work, writes fail
    // Both counters count attempts, including those that fail.
    int lookups = 0;
    int stores = 0;
    std::map<std::string, std::string> entries;

    store::credstore::Lookup lookup(const std::string& service, const std::string& user) override {
        std::lock_guard lk(mu);
        ++lookups;
        store::credstore::Lookup out;
        if (unavailable) {
            // The state keeps its default here; the error text tells this case from Missing, where
            // the store answered but has no entry.
            out.error = "test store unavailable";
            return out;
        }
        auto it = entries.find(user + "." + service);
        if (it == entries.end()) {
            out.state = store::credstore::Lookup::State::Missing;
        } else {
            out.state = store::credstore::Lookup::State::Found;
            out.secret = it->second;
        }
        return out;
    }
    Status store(const std::string& service, const std::string& user, const std::string& secret) override {
        std::lock_guard lk(mu);
        ++stores;
        if (unavailable || refuse_writes) return err("test store refuses writes");
        entries[user + "." + service] = secret;
        return {};
    }
    // Looks at the master key's entry without raising the lookup counter. The name is user, dot,
    // service, as store builds it.
    std::optional<std::string> secret() {
        std::lock_guard lk(mu);
        auto it = entries.find("field-aead-v1.vorla-store-field-key");
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    std::mutex mu;
};

// Installs a MemoryCred for the scope of a test.
class CredScope {
public:
    CredScope() : cred(std::make_shared<MemoryCred>()) { store::credstore::set_backend(cred); }
    // An earlier backend is not put back, so scopes must not be nested.
    ~CredScope() { store::credstore::set_backend(nullptr); }
    std::shared_ptr<MemoryCred> cred;
};

// IF NOT EXISTS lets open_db run this again on a file that already has the tables.
inline constexpr const char* kTablesDdl =
    "CREATE TABLE IF NOT EXISTS setting (key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '', "
    "enc INTEGER NOT NULL DEFAULT 0, updated_at TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS op_log (id INTEGER PRIMARY KEY AUTOINCREMENT, action TEXT NOT NULL DEFAULT '', "
    "target TEXT NOT NULL DEFAULT '', detail_json TEXT NOT NULL DEFAULT '', project_id INTEGER, "
    "created_at TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS idx_oplog_created ON op_log(created_at);";

// Failures are thrown, as a function that returns a value cannot use gtest's ASSERT macros.
inline store::Conn open_db(const fs::path& p) {
    auto c = store::Conn::open(p.string());
    if (!c) throw std::runtime_error(c.error());
    auto st = c->exec(kTablesDdl);
    if (!st) throw std::runtime_error(st.error());
    return std::move(c).value();
}

// Runs a shell command, answering its exit status and standard output.
inline std::pair<int, std::string> run_capture(const std::string& cmd) {
    std::string out;
    // popen captures standard output only; error output goes wherever that of the test process
    // goes.
    FILE* f = ::popen(cmd.c_str(), "r");
    if (!f) return {-1, out};
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    int rc = ::pclose(f);
    // -1 stands both for a command that did not start and for one that was ended by a signal.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, out};
}

// Nothing is special to the shell between single quotes except the quote itself. It is written by
// closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
inline std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

}  // namespace vt
