// A real HTTP proxy for tests: Debian's tinyproxy, started in the foreground on
// 127.0.0.1 and a free port with its own configuration in a fresh temporary
// folder, stopped (by its process id) when the object goes away. Requests that
// pass through it carry a "Via" header naming "tinyproxy".
#pragma once

#include <sys/types.h>

#include <string>

namespace test_support {

class TestProxy {
public:
    TestProxy();  // throws std::runtime_error when tinyproxy cannot start
    ~TestProxy();
    TestProxy(const TestProxy&) = delete;
    TestProxy& operator=(const TestProxy&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    static bool available();  // tinyproxy is installed

private:
    int port_ = 0;
    pid_t pid_ = -1;
    std::string dir_;
};

// A port on 127.0.0.1 that was free a moment ago.
int free_loopback_port();

}  // namespace test_support
