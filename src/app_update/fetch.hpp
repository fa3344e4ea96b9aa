// One bounded HTTP GET for the updater: https only (plain http only to the
// loopback addresses), redirects only to https and at most 5, the system proxy,
// no cookies, no identifying headers, a byte cap on the announced length and
// while receiving.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app_update/bytes.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::app_update {

struct FetchOptions {
    std::chrono::seconds timeout{20};
    // true: the time-out bounds the whole request (the feed); false: it bounds
    // the connection, and the transfer ends when it averages less than
    // `min_speed` bytes a second over that long (a large package).
    bool whole_request = true;
    uint64_t min_speed = 1;
    uint64_t cap = 0;
    std::string too_large_text;  // the failure text when the cap is passed
    // false: the body is only handed to on_data, never kept (the answer is empty).
    bool keep_body = true;
    // Set from another thread, ends the transfer within about a second.
    const std::atomic<bool>* cancel = nullptr;
    // Called for every received piece with its length and the announced total.
    std::function<void(size_t chunk, std::optional<uint64_t> total)> on_chunk;
    // Sees every received piece's bytes, before on_chunk; a failure ends the
    // transfer with its text.
    std::function<Status(std::string_view piece)> on_data;
};

inline constexpr const char* kFetchCancelled = "已取消下载";

// Refuses an address the updater must not fetch from.
Status check_fetch_url(std::string_view url);
// The body of a 2xx answer, or a short text of what went wrong.
Result<Bytes> fetch(std::string_view url, const FetchOptions& opt);
// The last path segment of an address (query and fragment removed).
std::string url_file_name(std::string_view url);

}  // namespace telka_desktop_lib::app_update
