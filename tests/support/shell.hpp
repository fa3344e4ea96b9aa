// Shell command lines built by the tests themselves (tool invocations with
// quoted temporary paths).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>

namespace vorla_test {

// Runs a shell command, answering its exit status and standard output.
inline std::pair<int, std::string> run_capture(const std::string& cmd) {
    std::string out;
    FILE* f = ::popen(cmd.c_str(), "r");
    if (!f) return {-1, out};
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    int rc = ::pclose(f);
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, out};
}

inline std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

}  // namespace vorla_test
