#include "app_update/commands.hpp"

#include "app_update/install.hpp"
#include "app_update/updater.hpp"
#include "json/json_write.hpp"

namespace telka_desktop_lib::app_update {

namespace {

constexpr std::chrono::seconds kRequestTimeout{20};

// Clears the downloading flag on every way out of a download.
struct FlagClear {
    std::atomic<bool>& flag;
    ~FlagClear() { flag.store(false); }
};

}  // namespace

void ProgressCounter::on_chunk(size_t len, std::optional<uint64_t> total) {
    got_ += len;
    if (!total) {
        send_(DownloadEvent{false, got_, std::nullopt});
        return;
    }
    uint64_t denom = *total == 0 ? 1 : *total;
    int64_t pct = int64_t(got_ * 100 / denom);
    if (pct != last_pct_) {
        last_pct_ = pct;
        send_(DownloadEvent{false, got_, total});
    }
}

Result<std::optional<CheckAnswer>> check_update(UpdateState& st) {
    auto updater = Updater::build(current_config(), kRequestTimeout);
    if (!updater.ok()) return err("更新器初始化失败: " + updater.error());
    auto found = updater->check();
    if (!found.ok()) return err("检查更新失败: " + found.error());
    std::optional<CheckAnswer> answer;
    if (*found) answer = CheckAnswer{(*found)->version, (*found)->notes, (*found)->date};
    // A running download keeps its pending update; what was found is dropped.
    if (st.downloading.load()) return answer;
    VORLA_TRY(auto pkg, st.downloaded.lock());
    if (*pkg && (!*found || (*found)->version != (*pkg)->version)) pkg->reset();
    VORLA_TRY(auto pending, st.pending.lock());
    *pending = std::move(found).value();
    return answer;
}

Status download_update(UpdateState& st, const EventFn& send) {
    if (st.downloading.exchange(true)) return err("更新已在下载中");
    FlagClear clear{st.downloading};
    UpdateHandle handle;
    {
        VORLA_TRY(auto pending, st.pending.lock());
        if (!*pending) return err("没有可下载的更新，请先检查更新");
        handle = **pending;
    }
    {
        VORLA_TRY(auto pkg, st.downloaded.lock());
        if (*pkg && (*pkg)->version == handle.version) {
            send(DownloadEvent{true, 0, std::nullopt});
            return {};
        }
    }
    ProgressCounter counter(send);
    st.cancel_download.store(false);
    auto file = download_package(
        handle, current_config().running_version,
        [&](size_t len, std::optional<uint64_t> total) { counter.on_chunk(len, total); }, &st.cancel_download);
    if (!file.ok()) return err("下载更新失败: " + file.error());
    {
        VORLA_TRY(auto pkg, st.downloaded.lock());
        *pkg = Package{handle.version, std::move(file).value()};
    }
    send(DownloadEvent{true, 0, std::nullopt});
    return {};
}

bool cancel_download(UpdateState& st) {
    if (!st.downloading.load()) return false;
    st.cancel_download.store(true);
    return true;
}

Status install_update(UpdateState& st, const InstallFn& install) {
    if (st.downloading.load()) return err("更新还在下载，请等下载完成");
    UpdateHandle handle;
    {
        VORLA_TRY(auto pending, st.pending.lock());
        if (!*pending) return err("没有可安装的更新，请先检查更新");
        handle = **pending;
    }
    std::optional<Package> pkg;
    {
        VORLA_TRY(auto kept, st.downloaded.lock());
        pkg = std::move(*kept);
        kept->reset();
    }
    if (!pkg) return err("更新包还没下载完成");
    if (pkg->version != handle.version) return err("已下载的更新包与待装版本不一致，请重新检查更新");
    auto mapped = pkg->file.map();
    if (!mapped.ok()) return err("安装更新失败: " + mapped.error());
    const std::string_view bytes = mapped->bytes();
    Status r = install ? install(handle, bytes) : install_package(handle.version, bytes);
    if (!r.ok()) return err("安装更新失败: " + r.error());
    return {};
}

VORLA_JSON_DEFINE_WRITE(CheckAnswer, "CheckAnswer",
                        json::req("version", &CheckAnswer::version),
                        json::req("notes", &CheckAnswer::notes),
                        json::req("date", &CheckAnswer::date))

}  // namespace telka_desktop_lib::app_update
