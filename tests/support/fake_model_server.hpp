// A scripted model service on 127.0.0.1 for tests and benches.
//
// One FakeModelServer listens on an ephemeral loopback port and speaks plain
// HTTP/1.1 with keep-alive. It recognises requests by the end of their path:
//   ".../chat/completions"  OpenAI-compatible chat (plain, vision, streaming)
//   ".../messages"          Anthropic messages (plain, vision, streaming)
//   ".../embeddings"        OpenAI-compatible embeddings
//   ".../models"            model list
// Anything else is answered 404 unless a reply was scripted for route "*".
//
// Scripting: `push(route, reply)` queues replies per route (route names as
// above, or "*" for any request); each request takes the oldest queued reply of
// its route, then of "*". With nothing queued a built-in default answers:
// chat "ok" (streamed when the body asks for "stream": true), one 4-number
// vector per embedding input, a two-entry model list.
//
// A reply can carry a status, headers, a body, a delay before the head, a list
// of chunks written one by one (chunked transfer encoding, `chunk_delay` apart:
// event streams), and a fault: close without answering, cut the body short, or
// hang until the delay passes, the server stops or the client closes (counted
// by `peer_closed()`).
//
// Every request is journaled before it is answered (method, path, headers with
// lower-cased names, body, and the number of the TCP connection it came on);
// `connections()` counts accepted TCP connections, so tests can assert reuse.
//
// Example:
//   test_support::FakeModelServer srv;
//   srv.push("chat/completions", test_support::Reply::json(503, {{"error", {{"message", "busy"}}}}));
//   srv.push("chat/completions", test_support::Reply::json(200, test_support::openai_chat_body("hi")));
//   ... call with base url srv.base_url() ...
//   EXPECT_EQ(srv.count("chat/completions"), 2u);
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

struct Reply {
    enum class Fault {
        None,
        CloseWithoutReply,  // read the request, close the connection, send nothing
        CutBody,            // send the head with the full Content-Length, half the body, close
        Hang,               // send nothing until `delay` passed (or the server stops), then close
    };

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Type defaults to JSON
    std::string body;
    std::vector<std::string> chunks;  // non-empty: streamed with chunked encoding, `body` ignored
    std::chrono::milliseconds delay{0};        // before the response head
    std::chrono::milliseconds chunk_delay{0};  // between chunks
    Fault fault = Fault::None;
    bool close_after = false;  // answer "Connection: close" and close

    static Reply json(int status, const nlohmann::json& body);
    static Reply text(int status, std::string body, std::string content_type = "text/plain");
    // An event stream: each element is written as one chunk, exactly as given.
    static Reply sse(std::vector<std::string> chunks, std::chrono::milliseconds chunk_delay = {});
    static Reply fault_reply(Fault f, std::chrono::milliseconds delay = {});
    Reply& header(std::string name, std::string value);
    Reply& after(std::chrono::milliseconds d);
};

struct Request {
    int connection = 0;  // 1-based number of the TCP connection
    std::string method;
    std::string target;  // as sent (origin-form or absolute-form)
    std::string path;    // target without scheme, host and query
    std::string route;   // "chat/completions", "messages", "embeddings", "models" or ""
    std::map<std::string, std::string> headers;  // lower-cased names
    std::string body;

    std::optional<std::string> header(const std::string& name) const;  // case-insensitive
    nlohmann::json json() const;  // the body parsed; discarded (null) when not JSON
};

class FakeModelServer {
public:
    FakeModelServer();
    ~FakeModelServer();
    FakeModelServer(const FakeModelServer&) = delete;
    FakeModelServer& operator=(const FakeModelServer&) = delete;

    int port() const { return port_; }
    std::string origin() const;    // "http://127.0.0.1:PORT"
    std::string base_url() const;  // origin() + "/v1"

    void push(const std::string& route, Reply r);
    // Replaces the built-in default answer of a route (route "*" for any).
    void set_default(const std::string& route, std::function<Reply(const Request&)> fn);

    std::vector<Request> journal() const;
    std::vector<Request> requests(const std::string& route) const;
    size_t count(const std::string& route) const;
    size_t total() const;
    int connections() const { return connections_.load(); }
    void clear_journal();
    // Waits until at least n requests were journaled; false on time-out.
    bool wait_for_requests(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
    // Hanging replies whose client closed the connection while the server waited.
    size_t peer_closed() const;
    bool wait_for_peer_close(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    // The most requests answered at one time (journaled, reply not yet fully
    // sent), over all routes or for one route; a reset counts again from the
    // requests in flight at that moment.
    size_t max_in_flight() const;
    size_t max_in_flight(const std::string& route) const;
    void reset_max_in_flight();

    void stop();

private:
    void enter_flight(const std::string& route);
    void leave_flight(const std::string& route);

    void accept_loop();
    void serve(int fd, int conn_no);
    Reply pick(const Request& rq);
    bool sleep_or_stop(std::chrono::milliseconds d);
    void hang(int fd, std::chrono::milliseconds d);

    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptor_;

    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::map<std::string, std::deque<Reply>> queues_;
    std::map<std::string, std::function<Reply(const Request&)>> defaults_;
    std::vector<Request> journal_;
    size_t peer_closed_ = 0;
    size_t in_flight_total_ = 0, max_in_flight_total_ = 0;
    std::map<std::string, size_t> in_flight_, max_in_flight_;
    std::vector<std::thread> workers_;
    std::vector<int> open_fds_;
};

// A loopback port with nothing listening on it (bound once by the system's choice, then closed): an address a
// connection to which is refused.
int closed_loopback_port();

// The custom model settings that point at `srv` (model "fake-chat", no proxy),
// as `byok_set_config` takes them in `input`.
nlohmann::json fake_model_config(const FakeModelServer& srv);
// Every chat call of `srv` answered with a tender analysis that finds nothing,
// so a parse stores only what the rule layer reads.
void answer_nothing_found(FakeModelServer& srv);

// Reply bodies in the services' own shapes.
nlohmann::json openai_chat_body(const std::string& content, const std::string& finish_reason = "stop",
                                int prompt_tokens = 10, int completion_tokens = 5);
nlohmann::json anthropic_body(const std::string& text, const std::string& stop_reason = "end_turn",
                              int input_tokens = 10, int output_tokens = 5);
nlohmann::json embeddings_body(const std::vector<std::vector<double>>& vectors, int prompt_tokens = 0);
// Event-stream chunks ("data: ...\n\n") of an OpenAI-compatible stream: one delta
// per piece, then a finish chunk, a usage chunk and "[DONE]".
std::vector<std::string> openai_stream_chunks(const std::vector<std::string>& pieces,
                                              const std::string& finish_reason = "stop",
                                              int prompt_tokens = 10, int completion_tokens = 5);
// Anthropic event stream: message_start, one text delta per piece, message_delta, message_stop.
std::vector<std::string> anthropic_stream_chunks(const std::vector<std::string>& pieces,
                                                 const std::string& stop_reason = "end_turn",
                                                 int input_tokens = 10, int output_tokens = 5);

}  // namespace test_support
