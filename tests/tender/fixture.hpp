// Shared set-up of the tender and company tests: a started back end on a
// private home, and small helpers to make files and run real tools.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "store/database/migrations.hpp"
#include "store/database/sqlite.hpp"
#include "support/command_env.hpp"

namespace tender_test {

namespace fs = std::filesystem;
using telka_desktop_lib::store::Conn;

inline fs::path make_temp_dir() {
    std::string tmpl = (fs::temp_directory_path() / "vorla-tender-XXXXXX").string();
    char* p = ::mkdtemp(tmpl.data());
    if (!p) throw std::runtime_error("mkdtemp failed");
    return fs::path(p);
}

inline void write_bytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream o(p, std::ios::binary);
    o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const fs::path& p) {
    std::ifstream i(p, std::ios::binary);
    std::stringstream ss;
    ss << i.rdbuf();
    return ss.str();
}

// Runs a shell command line built by the test itself (tool invocations with
// quoted temporary paths); answers its exit code and standard output.
inline std::pair<int, std::string> sh(const std::string& cmd) {
    std::string out;
    FILE* f = ::popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!f) return {-1, ""};
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) out.append(buf.data(), n);
    int rc = ::pclose(f);
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, out};
}

inline std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// A minimal valid one-page PDF carrying `text`.
inline std::string tiny_pdf(const std::string& text) {
    std::string content = "BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET";
    std::string objs[5] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offs;
    for (int i = 0; i < 5; ++i) {
        offs.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    std::size_t xref = out.size();
    out += "xref\n0 6\n0000000000 65535 f \n";
    for (auto o : offs) {
        char b[32];
        std::snprintf(b, sizeof b, "%010zu 00000 n \n", o);
        out += b;
    }
    out += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// A started back end (private home, migrated database, dispatcher) and a
// second connection of the test's own on the same database file.
class Env : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = std::make_unique<vorla_test::CommandEnv>();
        root_ = env_->root();
        db_path_ = env_->db_path();
        auto c = telka_desktop_lib::store::open_and_migrate_at(db_path_);
        ASSERT_TRUE(c.ok()) << c.error();
        conn_ = std::move(c).value();
    }
    void TearDown() override {
        conn_.close();
        env_.reset();
    }

    fs::path data_dir() const { return db_path_.parent_path(); }
    Conn& db() { return conn_; }
    int64_t scalar(const std::string& sql) {
        auto v = conn_.query_i64(sql);
        EXPECT_TRUE(v.ok()) << (v.ok() ? "" : v.error());
        return v.ok() && *v ? **v : -1;
    }
    std::string text(const std::string& sql) {
        auto v = conn_.query_text(sql);
        EXPECT_TRUE(v.ok()) << (v.ok() ? "" : v.error());
        return v.ok() && *v ? **v : std::string("<none>");
    }
    void exec(const std::string& sql) {
        auto s = conn_.exec(sql);
        ASSERT_TRUE(s.ok()) << s.error();
    }

    std::unique_ptr<vorla_test::CommandEnv> env_;
    fs::path root_;
    fs::path db_path_;
    Conn conn_;
};

}  // namespace tender_test
