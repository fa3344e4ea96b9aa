// The three update steps on the shared state: check, download, install. The
// order of the steps, what is remembered between them and every refusal live
// here; the network, the signature and the install are the updater's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app_update/state.hpp"
#include "json/json_read.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::app_update {

struct CheckAnswer {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> date;
};
VORLA_JSON_DECLARE_WRITE(CheckAnswer)

// One progress message: "downloading" (bytes so far, announced total) or "ready".
struct DownloadEvent {
    bool ready = false;
    uint64_t downloaded = 0;
    std::optional<uint64_t> total;
};
using EventFn = std::function<void(const DownloadEvent&)>;

// Installs verified bytes of one version; answers only on failure (success ends the process).
using InstallFn = std::function<Status(const UpdateHandle&, std::string_view bytes)>;

Result<std::optional<CheckAnswer>> check_update(UpdateState& st);
Status download_update(UpdateState& st, const EventFn& send);
// Asks the running download to end ("下载更新失败: 已取消下载"); false when none runs.
bool cancel_download(UpdateState& st);
// `install` defaults to the real installer.
Status install_update(UpdateState& st, const InstallFn& install = {});

// The percentage rule: a message only when the whole percentage changes (at
// most 101), or one per piece when no total was announced.
class ProgressCounter {
public:
    explicit ProgressCounter(EventFn send) : send_(std::move(send)) {}
    void on_chunk(size_t len, std::optional<uint64_t> total);

private:
    EventFn send_;
    uint64_t got_ = 0;
    int64_t last_pct_ = -1;
};

}  // namespace telka_desktop_lib::app_update
