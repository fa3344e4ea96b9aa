#include "support/fake_model_server.hpp"
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace test_support {

using json = nlohmann::json;

namespace {

std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

bool ends_with(const std::string& s, const std::string& suf) {
    return s.size() >= suf.size() && s.compare(s.size() - suf.size(), suf.size(), suf) == 0;
}

std::string route_of(const std::string& path) {
    std::string p = path;
    while (!p.empty() && p.back() == '/') p.pop_back();
    for (const char* r : {"chat/completions", "messages", "embeddings", "models"}) {
        if (ends_with(p, std::string("/") + r)) return r;
    }
    return "";
}

bool send_all(int fd, const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
        ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 422: return "Unprocessable Entity";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// Reads from fd into buf until `pred(buf)` holds; false when the peer closed or
// the server is stopping.
template <class Pred>
bool read_until(int fd, std::string& buf, const std::atomic<bool>& stopping, Pred pred, size_t cap) {
    char tmp[16384];
    while (!pred(buf)) {
        if (stopping.load()) return false;
        if (buf.size() > cap) return false;
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, 100);
        if (r < 0) return false;
        if (r == 0) continue;
        ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
        if (n <= 0) return false;
        buf.append(tmp, static_cast<size_t>(n));
    }
    return true;
}

Reply default_reply(const Request& rq) {
    json body = rq.json();
    bool stream = body.is_object() && body.value("stream", false);
    if (rq.route == "chat/completions") {
        if (stream) return Reply::sse(openai_stream_chunks({"o", "k"}));
        return Reply::json(200, openai_chat_body("ok"));
    }
    if (rq.route == "messages") {
        if (stream) return Reply::sse(anthropic_stream_chunks({"o", "k"}));
        return Reply::json(200, anthropic_body("ok"));
    }
    if (rq.route == "embeddings") {
        std::vector<std::vector<double>> vecs;
        int chars = 0;
        if (body.is_object() && body.contains("input") && body["input"].is_array()) {
            int i = 0;
            for (const auto& t : body["input"]) {
                std::string s = t.is_string() ? t.get<std::string>() : "";
                chars += static_cast<int>(s.size());
                vecs.push_back({static_cast<double>(s.size()), 1.0, 0.5, static_cast<double>(i++)});
            }
        }
        return Reply::json(200, embeddings_body(vecs, chars));
    }
    if (rq.route == "models") {
        return Reply::json(200, json{{"object", "list"},
                                     {"data", json::array({json{{"id", "fake-chat"}, {"context_length", 32768}},
                                                           json{{"id", "fake-embed"}}})}});
    }
    return Reply::json(404, json{{"error", {{"message", "no such route"}}}});
}

}  // namespace

// ---- Reply ----------------------------------------------------------------

Reply Reply::json(int status, const nlohmann::json& body) {
    Reply r;
    r.status = status;
    r.body = body.dump();
    r.headers.emplace_back("Content-Type", "application/json");
    return r;
}

Reply Reply::text(int status, std::string body, std::string content_type) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", std::move(content_type));
    return r;
}

Reply Reply::sse(std::vector<std::string> chunks, std::chrono::milliseconds chunk_delay) {
    Reply r;
    r.status = 200;
    r.chunks = std::move(chunks);
    r.chunk_delay = chunk_delay;
    r.headers.emplace_back("Content-Type", "text/event-stream");
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

Reply Reply::fault_reply(Fault f, std::chrono::milliseconds delay) {
    Reply r;
    r.fault = f;
    r.delay = delay;
    if (f == Fault::CutBody) {
        r.body = nlohmann::json{{"choices", nlohmann::json::array()}, {"pad", std::string(4000, 'x')}}.dump();
        r.headers.emplace_back("Content-Type", "application/json");
    }
    return r;
}

Reply& Reply::header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

Reply& Reply::after(std::chrono::milliseconds d) {
    delay = d;
    return *this;
}

// ---- Request --------------------------------------------------------------

std::optional<std::string> Request::header(const std::string& name) const {
    auto it = headers.find(lower(name));
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

json Request::json() const { return json::parse(body, nullptr, false); }

// ---- server ---------------------------------------------------------------

FakeModelServer::FakeModelServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error("fake model server: socket failed");
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 64) != 0) {
        ::close(listen_fd_);
        throw std::runtime_error("fake model server: bind/listen failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

FakeModelServer::~FakeModelServer() { stop(); }

std::string FakeModelServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
std::string FakeModelServer::base_url() const { return origin() + "/v1"; }

void FakeModelServer::stop() {
    if (stopping_.exchange(true)) return;
    ::shutdown(listen_fd_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    ::close(listen_fd_);
    std::vector<std::thread> ws;
    {
        std::lock_guard<std::mutex> lk(mu_);
        for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
        ws.swap(workers_);
    }
    cv_.notify_all();
    for (auto& t : ws)
        if (t.joinable()) t.join();
}

void FakeModelServer::push(const std::string& route, Reply r) {
    std::lock_guard<std::mutex> lk(mu_);
    queues_[route].push_back(std::move(r));
}

void FakeModelServer::set_default(const std::string& route, std::function<Reply(const Request&)> fn) {
    std::lock_guard<std::mutex> lk(mu_);
    defaults_[route] = std::move(fn);
}

std::vector<Request> FakeModelServer::journal() const {
    std::lock_guard<std::mutex> lk(mu_);
    return journal_;
}

std::vector<Request> FakeModelServer::requests(const std::string& route) const {
    std::lock_guard<std::mutex> lk(mu_);
    std::vector<Request> out;
    for (const auto& r : journal_)
        if (route == "*" || r.route == route) out.push_back(r);
    return out;
}

size_t FakeModelServer::count(const std::string& route) const { return requests(route).size(); }

size_t FakeModelServer::total() const {
    std::lock_guard<std::mutex> lk(mu_);
    return journal_.size();
}

void FakeModelServer::clear_journal() {
    std::lock_guard<std::mutex> lk(mu_);
    journal_.clear();
}

bool FakeModelServer::wait_for_requests(size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, limit, [&] { return journal_.size() >= n; });
}

bool FakeModelServer::sleep_or_stop(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> lk(mu_);
    return !cv_.wait_for(lk, d, [&] { return stopping_.load(); });
}

void FakeModelServer::hang(int fd, std::chrono::milliseconds d) {
    auto until = std::chrono::steady_clock::now() + d;
    while (!stopping_.load() && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char c;
        if ((p.revents & (POLLRDHUP | POLLHUP | POLLERR)) || ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
            {
                std::lock_guard<std::mutex> lk(mu_);
                ++peer_closed_;
            }
            cv_.notify_all();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // readable, still open
    }
}

size_t FakeModelServer::peer_closed() const {
    std::lock_guard<std::mutex> lk(mu_);
    return peer_closed_;
}

bool FakeModelServer::wait_for_peer_close(size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, limit, [&] { return peer_closed_ >= n; });
}

void FakeModelServer::accept_loop() {
    while (!stopping_.load()) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (stopping_.load()) return;
            continue;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        int no = connections_.fetch_add(1) + 1;
        std::lock_guard<std::mutex> lk(mu_);
        if (stopping_.load()) {
            ::close(fd);
            return;
        }
        open_fds_.push_back(fd);
        workers_.emplace_back([this, fd, no] { serve(fd, no); });
    }
}

Reply FakeModelServer::pick(const Request& rq) {
    std::function<Reply(const Request&)> fn;
    {
        std::lock_guard<std::mutex> lk(mu_);
        for (const std::string& key : {rq.route, std::string("*")}) {
            auto it = queues_.find(key);
            if (it != queues_.end() && !it->second.empty()) {
                Reply r = std::move(it->second.front());
                it->second.pop_front();
                return r;
            }
        }
        for (const std::string& key : {rq.route, std::string("*")}) {
            auto it = defaults_.find(key);
            if (it != defaults_.end()) {
                fn = it->second;
                break;
            }
        }
    }
    if (fn) return fn(rq);
    return default_reply(rq);
}

void FakeModelServer::serve(int fd, int conn_no) {
    std::string buf;
    const size_t kHeadCap = 1 << 20;
    const size_t kBodyCap = size_t(512) << 20;
    for (;;) {
        if (!read_until(fd, buf, stopping_, [](const std::string& b) { return b.find("\r\n\r\n") != std::string::npos; },
                        kHeadCap))
            break;
        size_t head_end = buf.find("\r\n\r\n");
        std::string head = buf.substr(0, head_end);
        buf.erase(0, head_end + 4);

        Request rq;
        rq.connection = conn_no;
        std::istringstream hs(head);
        std::string line;
        std::getline(hs, line);
        {
            std::istringstream ls(trim(line));
            std::string version;
            ls >> rq.method >> rq.target >> version;
        }
        while (std::getline(hs, line)) {
            line = trim(line);
            auto c = line.find(':');
            if (c == std::string::npos) continue;
            rq.headers[lower(trim(line.substr(0, c)))] = trim(line.substr(c + 1));
        }
        std::string p = rq.target;
        if (auto s = p.find("://"); s != std::string::npos) {
            auto slash = p.find('/', s + 3);
            p = slash == std::string::npos ? "/" : p.substr(slash);
        }
        if (auto q = p.find('?'); q != std::string::npos) p = p.substr(0, q);
        rq.path = p;
        rq.route = route_of(p);

        if (auto e = rq.header("expect"); e && lower(*e) == "100-continue") {
            if (!send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n")) break;
        }
        bool ok = true;
        if (auto te = rq.header("transfer-encoding"); te && lower(*te).find("chunked") != std::string::npos) {
            // Chunked request body.
            for (;;) {
                if (!read_until(fd, buf, stopping_, [](const std::string& b) { return b.find("\r\n") != std::string::npos; },
                                kBodyCap)) {
                    ok = false;
                    break;
                }
                size_t e = buf.find("\r\n");
                size_t n = std::stoul(buf.substr(0, e), nullptr, 16);
                buf.erase(0, e + 2);
                if (!read_until(fd, buf, stopping_, [n](const std::string& b) { return b.size() >= n + 2; }, kBodyCap)) {
                    ok = false;
                    break;
                }
                rq.body.append(buf, 0, n);
                buf.erase(0, n + 2);
                if (n == 0) break;
            }
        } else {
            size_t n = 0;
            if (auto cl = rq.header("content-length")) n = std::stoul(*cl);
            if (!read_until(fd, buf, stopping_, [n](const std::string& b) { return b.size() >= n; }, kBodyCap)) ok = false;
            if (ok) {
                rq.body = buf.substr(0, n);
                buf.erase(0, n);
            }
        }
        if (!ok) break;

        bool client_close = false;
        if (auto c = rq.header("connection"); c && lower(*c) == "close") client_close = true;
        {
            std::lock_guard<std::mutex> lk(mu_);
            journal_.push_back(rq);
        }
        cv_.notify_all();
        struct FlightGuard {
            FakeModelServer* srv;
            std::string route;
            ~FlightGuard() { srv->leave_flight(route); }
        } flight{this, rq.route};
        enter_flight(rq.route);

        Reply r = pick(rq);
        if (r.fault == Reply::Fault::Hang) {
            hang(fd, r.delay);
            break;
        }
        if (r.delay.count() > 0 && !sleep_or_stop(r.delay)) break;
        if (r.fault == Reply::Fault::CloseWithoutReply || r.fault == Reply::Fault::Hang) break;

        std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
        bool has_ct = false;
        for (const auto& [k, v] : r.headers) {
            if (lower(k) == "content-type") has_ct = true;
            out += k + ": " + v + "\r\n";
        }
        if (!has_ct) out += "Content-Type: application/json\r\n";
        bool close_conn = client_close || r.close_after;
        if (close_conn) out += "Connection: close\r\n";
        if (!r.chunks.empty()) {
            out += "Transfer-Encoding: chunked\r\n\r\n";
            if (!send_all(fd, out)) break;
            bool sent = true;
            for (size_t i = 0; i < r.chunks.size(); ++i) {
                if (i > 0 && r.chunk_delay.count() > 0 && !sleep_or_stop(r.chunk_delay)) {
                    sent = false;
                    break;
                }
                const std::string& c = r.chunks[i];
                if (c.empty()) continue;
                std::ostringstream hx;
                hx << std::hex << c.size() << "\r\n";
                if (!send_all(fd, hx.str() + c + "\r\n")) {
                    sent = false;
                    break;
                }
            }
            if (!sent || !send_all(fd, "0\r\n\r\n")) break;
        } else {
            out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n\r\n";
            if (r.fault == Reply::Fault::CutBody) {
                send_all(fd, out + r.body.substr(0, r.body.size() / 2));
                break;
            }
            if (rq.method == "HEAD") {
                if (!send_all(fd, out)) break;
            } else if (!send_all(fd, out + r.body)) {
                break;
            }
        }
        if (close_conn) break;
    }
    ::shutdown(fd, SHUT_RDWR);
    std::lock_guard<std::mutex> lk(mu_);
    open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
    ::close(fd);
}

// ---- reply bodies ---------------------------------------------------------

int closed_loopback_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

json fake_model_config(const FakeModelServer& srv) {
    return {{"provider", "custom"}, {"baseUrl", srv.base_url()}, {"model", "fake-chat"},
            {"apiKey", "sk-test"},  {"proxyMode", "off"},         {"contextWindow", 64000}};
}

void answer_nothing_found(FakeModelServer& srv) {
    json empty{{"basic", json::array()},   {"qualification", json::array()}, {"scoring", json::array()},
               {"invalid", json::array()}, {"docReq", json::array()},        {"materials", json::array()}};
    srv.set_default("chat/completions",
                    [body = empty.dump()](const Request&) { return Reply::json(200, openai_chat_body(body)); });
}

json openai_chat_body(const std::string& content, const std::string& finish_reason, int prompt_tokens,
                      int completion_tokens) {
    return json{{"id", "chatcmpl-fake"},
                {"object", "chat.completion"},
                {"choices", json::array({json{{"index", 0},
                                              {"message", {{"role", "assistant"}, {"content", content}}},
                                              {"finish_reason", finish_reason}}})},
                {"usage",
                 {{"prompt_tokens", prompt_tokens},
                  {"completion_tokens", completion_tokens},
                  {"total_tokens", prompt_tokens + completion_tokens}}}};
}

json anthropic_body(const std::string& text, const std::string& stop_reason, int input_tokens, int output_tokens) {
    return json{{"id", "msg_fake"},
                {"type", "message"},
                {"role", "assistant"},
                {"content", json::array({json{{"type", "text"}, {"text", text}}})},
                {"stop_reason", stop_reason},
                {"usage", {{"input_tokens", input_tokens}, {"output_tokens", output_tokens}}}};
}

json embeddings_body(const std::vector<std::vector<double>>& vectors, int prompt_tokens) {
    json data = json::array();
    for (size_t i = 0; i < vectors.size(); ++i)
        data.push_back(json{{"object", "embedding"}, {"index", i}, {"embedding", vectors[i]}});
    return json{{"object", "list"},
                {"data", data},
                {"model", "fake-embed"},
                {"usage", {{"prompt_tokens", prompt_tokens}, {"total_tokens", prompt_tokens}}}};
}

std::vector<std::string> openai_stream_chunks(const std::vector<std::string>& pieces, const std::string& finish_reason,
                                              int prompt_tokens, int completion_tokens) {
    std::vector<std::string> out;
    for (const auto& p : pieces) {
        json c{{"id", "chatcmpl-fake"},
               {"object", "chat.completion.chunk"},
               {"choices", json::array({json{{"index", 0}, {"delta", {{"content", p}}}, {"finish_reason", nullptr}}})}};
        out.push_back("data: " + c.dump() + "\n\n");
    }
    json fin{{"id", "chatcmpl-fake"},
             {"object", "chat.completion.chunk"},
             {"choices", json::array({json{{"index", 0}, {"delta", json::object()}, {"finish_reason", finish_reason}}})}};
    out.push_back("data: " + fin.dump() + "\n\n");
    json usage{{"id", "chatcmpl-fake"},
               {"object", "chat.completion.chunk"},
               {"choices", json::array()},
               {"usage",
                {{"prompt_tokens", prompt_tokens},
                 {"completion_tokens", completion_tokens},
                 {"total_tokens", prompt_tokens + completion_tokens}}}};
    out.push_back("data: " + usage.dump() + "\n\n");
    out.push_back("data: [DONE]\n\n");
    return out;
}

std::vector<std::string> anthropic_stream_chunks(const std::vector<std::string>& pieces, const std::string& stop_reason,
                                                 int input_tokens, int output_tokens) {
    auto ev = [](const std::string& name, const json& data) {
        return "event: " + name + "\ndata: " + data.dump() + "\n\n";
    };
    std::vector<std::string> out;
    out.push_back(ev("message_start",
                     json{{"type", "message_start"},
                          {"message",
                           {{"id", "msg_fake"},
                            {"type", "message"},
                            {"role", "assistant"},
                            {"content", json::array()},
                            {"usage", {{"input_tokens", input_tokens}, {"output_tokens", 0}}}}}}));
    out.push_back(ev("content_block_start", json{{"type", "content_block_start"},
                                                 {"index", 0},
                                                 {"content_block", {{"type", "text"}, {"text", ""}}}}));
    for (const auto& p : pieces)
        out.push_back(ev("content_block_delta", json{{"type", "content_block_delta"},
                                                     {"index", 0},
                                                     {"delta", {{"type", "text_delta"}, {"text", p}}}}));
    out.push_back(ev("content_block_stop", json{{"type", "content_block_stop"}, {"index", 0}}));
    out.push_back(ev("message_delta", json{{"type", "message_delta"},
                                           {"delta", {{"stop_reason", stop_reason}}},
                                           {"usage", {{"output_tokens", output_tokens}}}}));
    out.push_back(ev("message_stop", json{{"type", "message_stop"}}));
    return out;
}

void FakeModelServer::enter_flight(const std::string& route) {
    std::lock_guard<std::mutex> lk(mu_);
    max_in_flight_total_ = std::max(max_in_flight_total_, ++in_flight_total_);
    auto& n = in_flight_[route];
    ++n;
    max_in_flight_[route] = std::max(max_in_flight_[route], n);
}

void FakeModelServer::leave_flight(const std::string& route) {
    std::lock_guard<std::mutex> lk(mu_);
    --in_flight_total_;
    --in_flight_[route];
}

size_t FakeModelServer::max_in_flight() const {
    std::lock_guard<std::mutex> lk(mu_);
    return max_in_flight_total_;
}

size_t FakeModelServer::max_in_flight(const std::string& route) const {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = max_in_flight_.find(route);
    return it == max_in_flight_.end() ? 0 : it->second;
}

void FakeModelServer::reset_max_in_flight() {
    std::lock_guard<std::mutex> lk(mu_);
    max_in_flight_total_ = in_flight_total_;
    for (auto& [route, n] : max_in_flight_) n = in_flight_[route];
}

}  // namespace test_support
