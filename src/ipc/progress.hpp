// Progress channels and their payloads. A long-running command reads its
// `onProgress` argument ("__CHANNEL__:" + number) into a Channel bound to the
// calling page, and sends compact JSON objects on it. Sends are best effort:
// a failed send (page gone) is ignored by every sender and the job goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_write.hpp"
#include "jobs/job.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::ipc {

inline constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// The page that made a call: where its channel messages go. The desktop shell
// binds it to the web view; vorla-cli prints the messages; tests collect them.
// `send` must be callable from any thread and must keep the messages of one
// channel in the order they were sent.
class Page {
public:
    virtual ~Page() = default;
    virtual Status send(uint32_t channel, std::string json) = 0;
};

// A page whose messages go to one callback (vorla-cli, tests).
class CallbackPage : public Page {
public:
    using Fn = std::function<Status(uint32_t channel, std::string json)>;
    explicit CallbackPage(Fn fn) : fn_(std::move(fn)) {}
    Status send(uint32_t channel, std::string json) override { return fn_ ? fn_(channel, std::move(json)) : Status{}; }

private:
    Fn fn_;
};

class Channel {
public:
    Channel() = default;
    Channel(std::shared_ptr<Page> page, uint32_t id) : page_(std::move(page)), id_(id) {}
    uint32_t id() const { return id_; }
    // Delivers one JSON text; fails when the page side is gone.
    Status send(std::string json) const;

private:
    std::shared_ptr<Page> page_;
    uint32_t id_ = 0;
};

// "__CHANNEL__:" + decimal number, or nullopt for any other text.
std::optional<uint32_t> parse_channel_text(std::string_view text);
// "invalid channel value `{text}`, expected a string in the `__CHANNEL__:ID` format"
std::string invalid_channel_text(std::string_view text);

// Payloads built by their commands (the first three live with the job registries).
struct PageProgress {
    uint32_t current = 0;
    uint32_t total = 0;
    uint32_t page = 0;
};

// {"phase":"downloading","downloaded":n,"total":n|null} or {"phase":"ready"}.
struct UpdateDownloadProgress {
    bool ready = false;
    uint64_t downloaded = 0;
    std::optional<uint64_t> total;
    static UpdateDownloadProgress downloading(uint64_t got, std::optional<uint64_t> total) {
        return {false, got, total};
    }
    static UpdateDownloadProgress finished() { return {true, 0, std::nullopt}; }
};

struct EngineDownloadProgress {
    uint64_t doneBytes = 0;
    uint64_t totalBytes = 0;
    std::string file;  // the file in flight; empty in the last event
};

VORLA_JSON_RECORD(PageProgress, "PageProgress", json::req("current", &PageProgress::current),
                  json::req("total", &PageProgress::total), json::req("page", &PageProgress::page))
VORLA_JSON_RECORD(EngineDownloadProgress, "EngineDownloadProgress",
                  json::req("doneBytes", &EngineDownloadProgress::doneBytes),
                  json::req("totalBytes", &EngineDownloadProgress::totalBytes),
                  json::req("file", &EngineDownloadProgress::file))

// The JSON text of each payload (keys in their fixed order).
std::string progress_json(const store::job::GenProgress& p);
std::string progress_json(const store::job::StepProgress& p);
std::string progress_json(const store::job::KbDocProgress& p);
std::string progress_json(const PageProgress& p);
std::string progress_json(const UpdateDownloadProgress& p);
std::string progress_json(const EngineDownloadProgress& p);

Status send_gen_progress(const Channel& ch, store::job::GenProgress p);
Status send_step_progress(const Channel& ch, store::job::StepProgress p);
Status send_kb_doc_progress(const Channel& ch, store::job::KbDocProgress p);
Status send_page_progress(const Channel& ch, PageProgress p);
Status send_update_progress(const Channel& ch, UpdateDownloadProgress p);
Status send_engine_progress(const Channel& ch, EngineDownloadProgress p);

// A progress sink for a JobHandle: owns the channel and sends every event,
// ignoring failed sends.
template <class E>
std::shared_ptr<std::function<void(E)>> progress_sink(Channel ch) {
    return std::make_shared<std::function<void(E)>>(
        [ch = std::move(ch)](E e) { (void)ch.send(progress_json(e)); });
}

}  // namespace telka_desktop_lib::ipc

namespace telka_desktop_lib::store::job {
// JSON forms of the job events (declared order is the key order).
VORLA_JSON_RECORD(StepProgress, "StepProgress", json::req("phase", &StepProgress::phase),
                  json::req("current", &StepProgress::current), json::req("total", &StepProgress::total),
                  json::req("message", &StepProgress::message), json::req("percent", &StepProgress::percent))
VORLA_JSON_RECORD(GenProgress, "GenProgress", json::req("phase", &GenProgress::phase),
                  json::req("sectionIndex", &GenProgress::sectionIndex),
                  json::req("sectionTotal", &GenProgress::sectionTotal),
                  json::req("sectionTitle", &GenProgress::sectionTitle), json::req("delta", &GenProgress::delta),
                  json::req("chars", &GenProgress::chars), json::req("message", &GenProgress::message),
                  json::req("percent", &GenProgress::percent))
VORLA_JSON_RECORD(KbDocProgress, "KbDocProgress", json::req("phase", &KbDocProgress::phase),
                  json::req("docIndex", &KbDocProgress::docIndex), json::req("docTotal", &KbDocProgress::docTotal),
                  json::req("docName", &KbDocProgress::docName), json::req("chunkDone", &KbDocProgress::chunkDone),
                  json::req("chunkTotal", &KbDocProgress::chunkTotal), json::req("model", &KbDocProgress::model),
                  json::req("message", &KbDocProgress::message), json::req("percent", &KbDocProgress::percent))
}  // namespace telka_desktop_lib::store::job
