#include "store/reading/uno_job.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <fstream>

#include "store/reading/doc_convert.hpp"
#include "store/reading/toc_refresh.hpp"

namespace telka_desktop_lib::store::pdfconv {

namespace {

constexpr std::string_view kPrelude = R"PY(
import json, subprocess, sys, time
def start_office(profile, pipe):
    return subprocess.Popen(["soffice", "--headless", "--invisible", "--nologo", "--norestore", "--nolockcheck",
                             "--nodefault", "-env:UserInstallation=" + profile,
                             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def stop_office(proc):
    try:
        proc.wait(timeout=30)
    except Exception:
        proc.kill()
def connect_office(proc, pipe):
    import uno
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(1200):
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if proc.poll() is not None:
                break
            time.sleep(0.1)
    return None
def pv(n, v):
    from com.sun.star.beans import PropertyValue
    p = PropertyValue(); p.Name = n; p.Value = v; return p
)PY";

}  // namespace

std::string_view uno_prelude() { return kPrelude; }

std::string uno_pipe_name(std::string_view prefix) {
    return std::string(prefix) + std::to_string(::getpid()) + "_" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::size_t sweep_stale_uno_pipes(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    const fs::path base = dir.empty() ? fs::path("/tmp") : dir;
    const std::string mine = "OSL_PIPE_" + std::to_string(::geteuid()) + "_";
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(mine, 0) != 0) continue;
        const std::string rest = name.substr(mine.size());
        if (rest.rfind("vorla_", 0) != 0 && rest.rfind("SingleOfficeIPC_", 0) != 0) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) continue;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = it->path().string();
        if (path.size() >= sizeof addr.sun_path) continue;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        bool dead = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
        ::close(fd);
        std::error_code rec;
        if (dead && fs::remove(it->path(), rec)) ++removed;
    }
    return removed;
}

Status run_uno_script(const std::filesystem::path& work, const std::string& script_name, std::string_view body,
                      const std::vector<std::string>& args, std::uint64_t limit_secs, const std::string& label) {
    {
        std::ofstream script(work / script_name, std::ios::binary);
        script << kPrelude << body;
        std::ofstream fonts(work / "fonts.conf", std::ios::binary);
        fonts << alias_fontconfig();
        if (!script || !fonts) return err("写转换作业失败: 无法写入作业文件");
    }
    std::vector<std::string> argv{"/usr/bin/python3", (work / script_name).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, {{"FONTCONFIG_FILE", (work / "fonts.conf").string()}}, work, limit_secs, label);
}

}  // namespace telka_desktop_lib::store::pdfconv
