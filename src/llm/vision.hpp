// One question about one image to the configured vision model.
#pragma once

#include <string>
#include <string_view>

#include "llm/config.hpp"
#include "llm/context.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::llm {

// `image` is a data URI ("data:" MIME ";base64," payload). The reply text, or
// one message; a reply cut at the output limit is an error.
Result<std::string> chat_vision(const CallCtx& ctx, const LlmConfig& cfg, std::string_view system,
                                std::string_view user, std::string_view image);

}  // namespace telka_desktop_lib::llm
