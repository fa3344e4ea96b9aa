// Endpoint addresses of the two wire protocols and the classification of
// refused requests (input overflow, sampling keys, stream options).
#pragma once

#include <string>
#include <string_view>

namespace telka_desktop_lib::client {

// Full address of a chat path ("chat/completions" or "messages") under a base.
std::string endpoint_url(std::string_view base, std::string_view path);
// Base (trailing "#" and "/" removed, endpoint suffix stripped) + "/" + path.
std::string join_path(std::string_view base, std::string_view path);
// Anthropic base: "/v1" added unless a version segment is there or the user ended it with "#".
std::string anthropic_base(std::string_view base);
// Removes a trailing "chat/completions" or "messages" (and then trailing "/").
std::string strip_endpoint_suffix(std::string_view text);
// The last "/" segment is "v" followed by digits only.
bool has_version_segment(std::string_view text);

// The service says the input was longer than the model's context window.
bool is_context_overflow(long status, std::string_view body);
// 400/422, no overflow, and the body names a sampling key.
bool rejects_sampling_params(long status, std::string_view body);
// 400/422 and the body names "stream_options" or "include_usage".
bool rejects_stream_options(long status, std::string_view body);

}  // namespace telka_desktop_lib::client
