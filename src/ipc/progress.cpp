/*
 * Turns a page's channel argument into a number and progress events into the JSON sent on that
 * channel. parse_channel_text yields the id a Channel is bound to; each send_* function then picks
 * the progress_json overload for its payload and passes the text to Channel::send, which forwards
 * it to the page with the id.
 */
#include "ipc/progress.hpp"

#include <charconv>

namespace telka_desktop_lib::ipc {

Status Channel::send(std::string json) const {
    // A default-constructed channel has no page, so sending on it is an error, not a crash.
    if (!page_) return err("progress channel closed");
    return page_->send(id_, std::move(json));
}

std::optional<uint32_t> parse_channel_text(std::string_view text) {
    // substr clips to the text's length, so a text shorter than the prefix simply compares
    // unequal, and the cut on the next line cannot go out of range.
    if (text.substr(0, kChannelPrefix.size()) != kChannelPrefix) return std::nullopt;
    std::string_view num = text.substr(kChannelPrefix.size());
    if (num.empty()) return std::nullopt;
    for (char c : num)
        if (c < '0' || c > '9') return std::nullopt;
    uint32_t id = 0;
    auto r = std::from_chars(num.data(), num.data() + num.size(), id);
    // Digits alone may still not fit 32 bits: "__CHANNEL__:4294967295" is accepted, while
    // 4294967296 sets an error code and gives nullopt.
    if (r.ec != std::errc() || r.ptr != num.data() + num.size()) return std::nullopt;
    return id;
}

std::string invalid_channel_text(std::string_view text) {
    return "invalid channel value `" + std::string(text) + "`, expected a string in the `" +
           std::string(kChannelPrefix) + "ID` format";
}

std::string progress_json(const store::job::GenProgress& p) { return json::to_text(p); }
std::string progress_json(const store::job::StepProgress& p) { return json::to_text(p); }
std::string progress_json(const store::job::KbDocProgress& p) { return json::to_text(p); }
std::string progress_json(const PageProgress& p) { return json::to_text(p); }
std::string progress_json(const EngineDownloadProgress& p) { return json::to_text(p); }

// Written by hand because the two phases have different members: the ready form carries the phase
// alone, without byte counts.
std::string progress_json(const UpdateDownloadProgress& p) {
    json::Writer w;
    w.begin_object();
    w.key("phase");
    if (p.ready) {
        w.value("ready");
    } else {
        w.value("downloading");
        w.key("downloaded");
        w.value(p.downloaded);
        w.key("total");
        // The total is optional; when it is unset the key stays, with null.
        if (p.total) w.value(*p.total);
        else w.null();
    }
    w.end_object();
    return std::move(w).take();
}

Status send_gen_progress(const Channel& ch, store::job::GenProgress p) { return ch.send(progress_json(p)); }
Status send_step_progress(const Channel& ch, store::job::StepProgress p) { return ch.send(progress_json(p)); }
Status send_kb_doc_progress(const Channel& ch, store::job::KbDocProgress p) { return ch.send(progress_json(p)); }
Status send_page_progress(const Channel& ch, PageProgress p) { return ch.send(progress_json(p)); }
Status send_update_progress(const Channel& ch, UpdateDownloadProgress p) { return ch.send(progress_json(p)); }
Status send_engine_progress(const Channel& ch, EngineDownloadProgress p) { return ch.send(progress_json(p)); }

}  // namespace telka_desktop_lib::ipc
