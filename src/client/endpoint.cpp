#include "client/endpoint.hpp"

#include "vocab/llm.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::client {


namespace {

void rstrip(std::string& s, char c) {
    while (!s.empty() && s.back() == c) s.pop_back();
}


}  // namespace

std::string strip_endpoint_suffix(std::string_view text) {
    std::string s(text);
    bool removed = false;
    for (std::string_view suf : {std::string_view("/chat/completions"), std::string_view("/messages")}) {
        if (std::string_view(s).ends_with(suf) && s.size() > suf.size() - 1) {
            s.erase(s.size() - (suf.size() - 1));
            removed = true;
            break;
        }
    }
    if (removed) rstrip(s, '/');
    return s;
}

bool has_version_segment(std::string_view text) {
    std::string s = util::trim_ws_copy(text);
    rstrip(s, '/');
    auto p = s.rfind('/');
    std::string_view seg = p == std::string::npos ? std::string_view(s) : std::string_view(s).substr(p + 1);
    if (seg.size() < 2 || seg[0] != 'v') return false;
    for (size_t i = 1; i < seg.size(); ++i)
        if (seg[i] < '0' || seg[i] > '9') return false;
    return true;
}

std::string anthropic_base(std::string_view base) {
    std::string s = util::trim_ws_copy(base);
    bool hash = !s.empty() && s.back() == '#';
    rstrip(s, '#');
    rstrip(s, '/');
    s = strip_endpoint_suffix(s);
    if (s.empty()) return "";
    if (hash || has_version_segment(s)) return s;
    return s + "/v1";
}

std::string join_path(std::string_view base, std::string_view path) {
    std::string s = util::trim_ws_copy(base);
    rstrip(s, '#');
    rstrip(s, '/');
    s = strip_endpoint_suffix(s);
    return s + "/" + std::string(path);
}

std::string endpoint_url(std::string_view base, std::string_view path) {
    std::string s = util::trim_ws_copy(base);
    rstrip(s, '#');
    rstrip(s, '/');
    if (std::string_view(s).ends_with("/" + std::string(path))) return s;
    if (path == "messages") return join_path(anthropic_base(base), "messages");
    return join_path(base, path);
}

bool is_context_overflow(long status, std::string_view body) {
    if (status == 413) return true;
    if (status != 400 && status != 422) return false;
    std::string b = util::lower_ascii(body);
    if (util::contains(b, "max_tokens") || util::contains(b, "max_completion_tokens")) {
        if (!util::contains(b, "context") && !util::contains(b, "prompt") && !util::contains(b, "input")) return false;
    }
    static const char* kPhrases[] = {"context_length_exceeded",
                                     "maximum context length",
                                     "context length",
                                     "context window",
                                     "prompt is too long",
                                     "prompt too long",
                                     "too many tokens",
                                     "exceeds the maximum number of tokens",
                                     "exceeded model token limit",
                                     "input is too long",
                                     "input length",
                                     "input tokens exceed",
                                     "请求内容过长",
                                     "超长",
                                     "输入长度",
                                     "超过最大长度",
                                     "上下文长度",
                                     "超出模型"};
    for (const char* p : kPhrases)
        if (util::contains(b, p)) return true;
    return false;
}

bool rejects_sampling_params(long status, std::string_view body) {
    if (status != 400 && status != 422) return false;
    if (is_context_overflow(status, body)) return false;
    std::string b = util::lower_ascii(body);
    for (const char* k : {"temperature", "top_p", "presence_penalty", "frequency_penalty"})
        if (util::contains(b, k)) return true;
    return false;
}

bool rejects_stream_options(long status, std::string_view body) {
    if (status != 400 && status != 422) return false;
    std::string b = util::lower_ascii(body);
    return util::contains(b, "stream_options") || util::contains(b, "include_usage");
}

}  // namespace telka_desktop_lib::client
