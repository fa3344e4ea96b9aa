#include "llm/embed.hpp"
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "json/json_read.hpp"
#include "client/endpoint.hpp"
#include "llm/call_log.hpp"
#include "llm/readiness.hpp"
#include "llm/retry.hpp"
#include "jobs/job.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::llm {

using nlohmann::json;

nlohmann::json json_string_array(const std::vector<std::string>& texts) {
    json a = json::array();
    for (const auto& t : texts) a.push_back(t);
    return a;
}

namespace {

std::string service_name(const std::string& addr, const std::string& model) {
    return std::string(kEmbedLabel) + "（" + addr + "，模型 " + (model.empty() ? "未填写" : model) + "）";
}

}  // namespace

namespace {

// The address without the marks that tell the client not to add a path.
std::string bare_address(const LlmConfig& cfg) {
    std::string bare = embed_address(cfg);
    while (!bare.empty() && bare.back() == '#') bare.pop_back();
    return bare;
}

}  // namespace

std::string embed_service_name(const LlmConfig& cfg) {
    return service_name(bare_address(cfg), util::trim_ws_copy(cfg.embedModel));
}

namespace {

// Kept outside the reader: a nested type with member initialisers is not yet
// default-constructible inside its enclosing class for clang's std::optional.
struct ReplyData {
    bool is_array = false;
    std::vector<std::vector<float>> vectors;
    std::optional<std::string> error;  // the first item that fails
};
struct ReplyItem {
    bool has_array = false;
    std::vector<float> values;
    size_t dims = 0;
    bool non_number = false;
};

// The reply read as the parser goes, never built as a document: a reply's
// values cost some 35 times their text once parsed (114 MiB of numbers, under
// the body cap, took 2.1 GB), while the vectors it gives cost four bytes a
// number. The checks are those of a reply parsed whole, item by item, and a
// member given twice counts as its last.
class ReplyReader : public nlohmann::json_sax<json> {
public:
    ReplyReader(const std::string& service, size_t max_vectors) : service_(service), max_vectors_(max_vectors) {}

    Result<std::vector<std::vector<float>>> finish(bool parsed, TokenUsage& usage) {
        if (refusal_) return err(*refusal_);
        if (!parsed) return err("解析响应失败: " + parse_message_);
        if (!top_object_ || !data_ || !data_->is_array) return err("嵌入响应缺少 data 数组");
        if (data_->error) return err(*data_->error);
        usage = usage_;
        if (usage.total_tokens == 0) usage.total_tokens = usage.prompt_tokens + usage.completion_tokens;
        return std::move(data_->vectors);
    }

    bool null() override { return scalar(Kind::Other, 0); }
    bool boolean(bool) override { return scalar(Kind::Other, 0); }
    bool number_integer(number_integer_t v) override { return scalar(Kind::Integer, static_cast<double>(v), v); }
    bool number_unsigned(number_unsigned_t v) override {
        return scalar(Kind::Unsigned, static_cast<double>(v), 0, v);
    }
    bool number_float(number_float_t v, const string_t&) override { return scalar(Kind::Float, v); }
    bool string(string_t&) override { return scalar(Kind::Other, 0); }
    bool binary(binary_t&) override { return scalar(Kind::Other, 0); }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool key(string_t& k) override {
        frames_.back().key = k;
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        parse_message_ = e.what();
        return false;
    }

private:
    enum class Role { Top, Data, Item, Embedding, Usage, Other };
    enum class Kind { Integer, Unsigned, Float, Other };
    using Data = ReplyData;
    using Item = ReplyItem;
    struct Frame {
        Role role;
        std::string key;  // the member whose value comes next (objects)
    };

    // A value arrives in the innermost frame: what it starts there.
    Role place(bool container, bool object) {
        if (frames_.empty()) {
            top_object_ = container && object;
            return top_object_ ? Role::Top : Role::Other;
        }
        Frame& f = frames_.back();
        switch (f.role) {
            case Role::Top:
                if (f.key == "data") {
                    data_.emplace();
                    data_->is_array = container && !object;
                    return data_->is_array ? Role::Data : Role::Other;
                }
                if (f.key == "usage") {
                    usage_ = {};
                    return container && object ? Role::Usage : Role::Other;
                }
                return Role::Other;
            case Role::Data:
                item_ = Item{};
                if (container && object) return Role::Item;
                fail_item("嵌入项缺少 embedding 向量");
                return Role::Other;
            case Role::Item:
                if (f.key == "embedding") {
                    item_ = Item{};
                    item_.has_array = container && !object;
                    return item_.has_array ? Role::Embedding : Role::Other;
                }
                return Role::Other;
            case Role::Embedding:
                // A value that is not a number would silently become 0.0 and poison
                // every later similarity: the reply is refused instead.
                ++item_.dims;
                item_.non_number = true;
                return Role::Other;
            case Role::Usage:
                if (uint32_t* field = usage_field(f.key)) *field = 0;
                return Role::Other;
            case Role::Other:
                return Role::Other;
        }
        return Role::Other;
    }

    bool scalar(Kind kind, double value, int64_t i = 0, uint64_t u = 0) {
        if (!frames_.empty() && frames_.back().role == Role::Embedding) {
            ++item_.dims;
            if (kind == Kind::Other) item_.non_number = true;
            else if (item_.dims <= kMaxEmbeddingDims) item_.values.push_back(static_cast<float>(value));
            return true;
        }
        if (!frames_.empty() && frames_.back().role == Role::Usage) {
            if (uint32_t* field = usage_field(frames_.back().key))
                *field = kind == Kind::Unsigned  ? static_cast<uint32_t>(u)
                         : kind == Kind::Integer ? (i < 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(i)))
                                                 : 0;
            return true;
        }
        place(false, false);
        return true;
    }

    bool open(bool object) {
        frames_.push_back({place(true, object), {}});
        return true;
    }

    bool close() {
        Role role = frames_.back().role;
        frames_.pop_back();
        if (role == Role::Item) return finish_item();
        return true;
    }

    bool finish_item() {
        if (!data_ || data_->error) return true;
        auto& out = data_->vectors;
        if (!item_.has_array) return fail_item("嵌入项缺少 embedding 向量");
        if (item_.dims > kMaxEmbeddingDims)
            return fail_item(service_ + "返回的向量有 " + std::to_string(item_.dims) + " 维，超过上限 " +
                             std::to_string(kMaxEmbeddingDims) + " 维，响应无法使用；请检查嵌入模型设置");
        if (!out.empty() && item_.dims != out.front().size())
            return fail_item(service_ + "返回的向量长短不一（" + std::to_string(out.front().size()) + " 维与 " +
                             std::to_string(item_.dims) + " 维），响应无法使用");
        if (item_.non_number) return fail_item("嵌入向量中含有非数字元素，嵌入服务的响应无法使用");
        out.push_back(std::move(item_.values));
        item_ = Item{};
        if (max_vectors_ != 0 && out.size() > max_vectors_) {
            // More vectors than texts sent: no caller could use them, and they are not kept.
            refusal_ = service_ + "返回的向量多于所送的 " + std::to_string(max_vectors_) + " 段文本，响应无法使用";
            return false;
        }
        return true;
    }

    bool fail_item(std::string message) {
        if (data_ && !data_->error) {
            data_->error = std::move(message);
            data_->vectors.clear();
            data_->vectors.shrink_to_fit();
        }
        return true;
    }

    uint32_t* usage_field(const std::string& k) {
        if (k == "prompt_tokens") return &usage_.prompt_tokens;
        if (k == "completion_tokens") return &usage_.completion_tokens;
        if (k == "total_tokens") return &usage_.total_tokens;
        return nullptr;
    }

    const std::string& service_;
    const size_t max_vectors_;
    std::vector<Frame> frames_;
    bool top_object_ = false;
    std::optional<Data> data_;
    Item item_;
    TokenUsage usage_;
    std::string parse_message_;
    std::optional<std::string> refusal_;
};

}  // namespace

// Real services answer at most 8,192 numbers per text; a longer vector is a
// fault of the service (400,000 per text turned a 42,000-character document
// into 130 MB of database) and is refused before it is built.
Result<std::vector<std::vector<float>>> read_embedding_reply(std::string_view body, TokenUsage& usage,
                                                             const std::string& service, size_t max_vectors) {
    if (auto nesting = ipc::json::check_nesting(body); !nesting.ok()) return err("解析响应失败: " + nesting.error());
    ReplyReader reader(service, max_vectors);
    bool parsed = false;
    try {
        parsed = json::sax_parse(body.begin(), body.end(), &reader);
    } catch (const std::exception& e) {
        return err(std::string("解析响应失败: ") + e.what());
    }
    return reader.finish(parsed, usage);
}

Result<std::vector<std::vector<float>>> embed(const CallCtx& ctx, const LlmConfig& cfg,
                                               const std::vector<std::string>& texts) {
    if (auto b = embed_blocker(cfg)) return err(*b);
    std::string addr = embed_address(cfg);
    const std::string bare = bare_address(cfg);
    if (bare.empty()) return err("未配置嵌入服务地址");
    std::string url = client::join_path(addr, "embeddings");
    if (texts.empty()) return std::vector<std::vector<float>>{};

    std::string model = util::trim_ws_copy(cfg.embedModel);
    nlohmann::ordered_json body;
    body["model"] = model;
    body["input"] = json_string_array(texts);
    auto start = ctx.clk().now();
    uint64_t chars = 0;
    for (const auto& t : texts) chars += util::utf8_length(t);

    std::string key = embed_key(cfg);
    SendOptions opt;
    opt.timeout = std::chrono::seconds(120);
    opt.label = kEmbedLabel;
    opt.max_body = kEmbedBodyCap;
    const std::vector<std::string> secrets{cfg.apiKey, cfg.embedApiKey};

    auto raw = send_with_retry(ctx, url, body, LlmProtocol::OpenAiCompatible, key, opt);
    if (!raw.ok() && store::job::is_cancelled_error(raw.error())) return raw.take_err();
    Result<std::vector<std::vector<float>>> vectors = err("");
    TokenUsage usage;
    if (!raw.ok()) {
        vectors = raw.take_err();
    } else if (raw->status < 200 || raw->status > 299) {
        vectors = err(status_error_text(kEmbedLabel, raw->status, raw->body, secrets, raw->location));
    } else {
        vectors = read_embedding_reply(raw->body, usage, service_name(bare, model), texts.size());
    }
    if (vectors.ok()) {
        ChatReply r;
        r.usage = usage;
        log_call(ctx, "embed", model, start, chars, r, secrets);
    } else {
        log_call(ctx, "embed", model, start, chars, Result<ChatReply>(err(vectors.error())), secrets);
    }
    return vectors;
}

std::string vectors_json(const std::vector<std::vector<float>>& vectors) {
    std::string out = "[";
    char buf[64];
    for (size_t i = 0; i < vectors.size(); ++i) {
        if (i) out += ',';
        out += '[';
        for (size_t k = 0; k < vectors[i].size(); ++k) {
            if (k) out += ',';
            float f = vectors[i][k];
            if (!std::isfinite(f)) {
                out += "null";
                continue;
            }
            auto r = std::to_chars(buf, buf + sizeof buf, f);
            // The library spells exponents printf-style ("1e-07", "1e+20");
            // the shortest form drops the plus sign and the leading zeros.
            std::string_view t(buf, static_cast<size_t>(r.ptr - buf));
            auto e = t.find('e');
            if (e == std::string_view::npos) {
                out.append(t);
                continue;
            }
            out.append(t.substr(0, e + 1));
            size_t at = e + 1;
            if (t[at] == '+') ++at;
            else if (t[at] == '-') out += t[at++];
            while (at + 1 < t.size() && t[at] == '0') ++at;
            out.append(t.substr(at));
        }
        out += ']';
    }
    out += ']';
    return out;
}

}  // namespace telka_desktop_lib::llm
