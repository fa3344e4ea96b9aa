#include "commands/dispatcher.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "app_update/install.hpp"
#include "commands/app_log.hpp"
#include "ipc/dispatch.hpp"
#include "llm/log.hpp"
#include "base/logs.hpp"
#include "util/id_mask.hpp"

extern char** environ;

namespace telka_desktop_lib::commands {

namespace fs = std::filesystem;

Result<StoreHealth> store_health(const store::AppDb& db) {
    VORLA_TRY(auto guard, db.conn());
    StoreHealth h;
    {
        auto v = guard->query_i64("SELECT COALESCE(MAX(version), 0) FROM _schema_migrations");
        if (!v.ok()) return err("读 schema 版本失败: " + v.error());
        h.schemaVersion = v->value_or(0);
    }
    VORLA_TRY(auto st, guard->prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                      "'sqlite_%' ORDER BY name"));
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        VORLA_TRY(auto name, st.text(0));
        h.tables.push_back(std::move(name));
    }
    auto p = store::db_path();
    h.dbPath = p.ok() ? p->string() : std::string();
    return h;
}

DiagnosticsInfo diagnostics_info() {
    DiagnosticsInfo d;
    auto dir = lib::logs_dir();
    d.logDir = dir.ok() ? dir->string() : dir.error();
    d.version = kAppVersion;
    // Only a per-user install can replace itself; a build tree or a system
    // package is updated by other means.
    d.updaterBuiltIn = app_update::self_update_possible();
    return d;
}

Status open_with_default(const std::string& path) {
    pid_t pid = 0;
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(path.c_str()), nullptr};
    int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) return err(std::strerror(rc));
    // Reap the opener in the background; its own failures show in the desktop.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return {};
}

Result<std::string> open_log_dir() {
    VORLA_TRY(auto dir, lib::logs_dir());
    std::string p = dir.string();
    auto st = open_with_default(p);
    if (!st.ok()) return err("打开日志目录失败: " + st.error());
    return p;
}

namespace {

// The first `n` characters (Unicode scalar values) of a UTF-8 text.
std::string head_chars(const std::string& s, size_t n) {
    size_t count = 0, i = 0;
    while (i < s.size()) {
        if (count == n) return s.substr(0, i);
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        i += len;
        ++count;
    }
    return s;
}

// Line breaks and control characters of page-supplied text, made visible.
std::string escape_for_log(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20 || c == 0x7F) {
            char b[12];
            std::snprintf(b, sizeof b, "\\u{%x}", unsigned(c));
            out += b;
        } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u{2028}" : "\\u{2029}";
            i += 2;
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

}  // namespace

std::string ui_error_text(const std::string& message, const std::string& stack, const std::string& component_stack,
                          const std::string& route) {
    // A crash report may quote what was typed (a staff member's identity number
    // among it) or what a request carried (an API key in an exception's text).
    return util::mask_id_numbers(llm::redact_secrets(
        std::string("[界面崩溃] v") + kAppVersion + " 页面=" + escape_for_log(head_chars(route, 200)) + " 错误=" +
        escape_for_log(head_chars(message, 1000)) + "\n调用栈：\n" + escape_for_log(head_chars(stack, 4000)) +
        "\n组件栈：\n" + escape_for_log(head_chars(component_stack, 4000))));
}

void ui_error_report(const std::string& message, const std::string& stack, const std::string& component_stack,
                     const std::string& route) {
    app_log(LogLevel::Error, "telka_desktop_lib::commands", ui_error_text(message, stack, component_stack, route));
}

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::ipc {

void register_dispatcher_handlers(Registry& reg) {
    reg.add("store_health", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        return reply(commands::store_health(*db));
    });
    reg.add("store_fatal", [](Ctx&) -> Reply { return reply(store::fatal_state()); });
    reg.add("diagnostics_info", [](Ctx&) -> Reply { return reply(commands::diagnostics_info()); });
    reg.add("open_log_dir", [](Ctx&) -> Reply {
        VORLA_TRY(auto p, commands::open_log_dir());
        return reply_text(p);
    });
    reg.add("ui_error_report", [](Ctx& c) -> Reply {
        VORLA_TRY(auto message, c.arg<std::string>("message"));
        VORLA_TRY(auto stack, c.arg<std::string>("stack"));
        VORLA_TRY(auto component_stack, c.arg<std::string>("componentStack"));
        VORLA_TRY(auto route, c.arg<std::string>("route"));
        commands::ui_error_report(message, stack, component_stack, route);
        return reply_null();
    });
}

}  // namespace telka_desktop_lib::ipc
