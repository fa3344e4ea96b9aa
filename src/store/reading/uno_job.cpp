#include "store/reading/uno_job.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <fstream>

#include "base/work_dirs.hpp"
#include "store/reading/doc_convert.hpp"
#include "store/reading/toc_refresh.hpp"

namespace telka_desktop_lib::store::pdfconv {

namespace {

constexpr std::string_view kPrelude = R"PY(
import json, os, subprocess, sys, time
def stopped(stop):
    return os.path.exists(stop)
def handed_over(go, stop):
    # A job started ahead of its file waits until the file is in place ("go")
    # or will not come ("stop").
    while not os.path.exists(go):
        if stopped(stop):
            return False
        time.sleep(0.02)
    return True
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
def connect_office(proc, pipe, give_up=None):
    import uno
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(1200):
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if proc.poll() is not None or (give_up is not None and give_up()):
                break
            time.sleep(0.1)
    return None
def pv(n, v):
    from com.sun.star.beans import PropertyValue
    p = PropertyValue(); p.Name = n; p.Value = v; return p
def on_main_thread(ctx, proc, work):
    # Runs work() on the suite's own main thread and answers its value (or
    # raises its exception). Calls made inside the callback keep that thread
    # (a remote bridge routes them to the thread that called out), where the
    # suite lays documents out; made from a thread of the bridge they contend
    # with its main loop and a long bid takes seconds longer.
    import threading
    import unohelper
    from com.sun.star.awt import XCallback
    box = {}
    done = threading.Event()
    class Call(unohelper.Base, XCallback):
        def notify(self, data):
            try:
                box["value"] = work()
            except Exception as e:
                box["error"] = e
            finally:
                done.set()
    ctx.ServiceManager.createInstanceWithContext("com.sun.star.awt.AsyncCallback", ctx).addCallback(Call(), None)
    while not done.wait(0.2):
        if proc.poll() is not None:
            raise RuntimeError("LibreOffice 意外退出")
    if "error" in box:
        raise box["error"]
    return box.get("value")
def update_indexes(doc):
    # Page numbers in an index settle once the text after it stops moving: an
    # update that leaves the layout after every index where it was needs no
    # successor. The layout after an index is pinned by the first paragraph
    # after it that begins a page (its page), else by where the index ends
    # (page and height). At most three passes; two when that cannot be read.
    idx = doc.getDocumentIndexes()
    n = idx.getCount()
    if not n:
        return 0, 0
    cursor = doc.getCurrentController().getViewCursor()
    text = doc.getText()
    def marks():
        out = []
        for i in range(n):
            end = idx.getByIndex(i).getAnchor().getEnd()
            c = text.createTextCursorByRange(end)
            start = None
            for _ in range(8):
                if not c.gotoNextParagraph(False):
                    break
                if c.getPropertyValue("BreakType").value in ("PAGE_BEFORE", "PAGE_BOTH") or c.getPropertyValue("PageDescName"):
                    start = c.getStart()
                    break
            cursor.gotoRange(start if start is not None else end, False)
            out.append((cursor.getPage(),) if start is not None else (cursor.getPage(), cursor.getPosition().Y))
        return out
    try:
        before = marks()
    except Exception:
        before = None
    passes = 0
    while passes < (3 if before is not None else 2):
        for i in range(n):
            idx.getByIndex(i).update()
        passes += 1
        if before is None:
            continue
        after = marks()
        if after == before:
            break
        before = after
    return n, passes
)PY";

}  // namespace

std::string_view uno_prelude() { return kPrelude; }

std::string uno_pipe_name(std::string_view prefix) {
    return std::string(prefix) + std::to_string(::getpid()) + "_" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::size_t sweep_stale_uno_pipes(const std::filesystem::path& dir, const std::vector<std::string>* listed) {
    namespace fs = std::filesystem;
    const fs::path base = dir.empty() ? fs::path("/tmp") : dir;
    const std::string mine = "OSL_PIPE_" + std::to_string(::geteuid()) + "_";
    std::size_t removed = 0;
    std::vector<fs::path> candidates;
    auto consider = [&](std::string_view name) {
        if (name.substr(0, mine.size()) != mine) return;
        const std::string_view rest = name.substr(mine.size());
        if (rest.substr(0, 6) == "vorla_" || rest.substr(0, 16) == "SingleOfficeIPC_") candidates.push_back(base / name);
    };
    if (listed) {
        for (const auto& name : *listed) consider(name);
    } else {
        lib::each_name_in(base, consider);
    }
    for (const fs::path& entry : candidates) {
        struct stat st {};
        if (::lstat(entry.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) continue;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = entry.string();
        if (path.size() >= sizeof addr.sun_path) continue;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        bool dead = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
        ::close(fd);
        std::error_code rec;
        if (dead && fs::remove(entry, rec)) ++removed;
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
    // The suite's own temporary files go in the work folder, so that they go
    // with it also when the suite is killed.
    std::error_code ec;
    std::filesystem::create_directories(work / "tmp", ec);
    if (ec) return err("写转换作业失败: " + ec.message());
    std::vector<std::string> argv{"/usr/bin/python3", (work / script_name).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, {{"FONTCONFIG_FILE", (work / "fonts.conf").string()}, {"TMPDIR", (work / "tmp").string()}},
                       work, limit_secs, label);
}

}  // namespace telka_desktop_lib::store::pdfconv
