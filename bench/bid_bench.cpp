// The bid store under load, each beside a reference:
// - a 200-chapter body of about 2 MB saved 100 times into a history of 500
//   snapshots (update with its version, snapshot upsert, prune), beside the same
//   three statements run by the sqlite3 tool on a copy of the same file;
// - the snapshot list over 200 rows, beside the same SELECT in the tool;
// - the sanitiser on a 1 MB chapter, beside `xmllint --html --noout` on it;
// - the sanitiser on 1 MB of "<" (goal: under 200 ms).
// Goals: the store within 1.5x of the tool; the sanitiser not slower than xmllint.
// The tool's time is its process's wall time (start-up included), reported in
// the counters `tool_ms` beside `ours_ms`.
//
// Measured 2026-12-17 on a shared 8-core machine (load average about 30): 100
// saves 190 s beside 170 s in the tool (1.11x); the list 174 ms beside 173 ms
// (1.01x); the 1 MB chapter 34 ms beside 377 ms for xmllint; 1 MB of "<" 127 ms
// of CPU (153 ms wall).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "store/bid/bid.hpp"
#include "store/bid/gen.hpp"
#include "store/bid/snapshot.hpp"
#include "store/database/migrations.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

fs::path bench_dir() {
    auto d = fs::temp_directory_path() / "vorla-bid-bench";
    fs::create_directories(d);
    return d;
}

std::string chapter_body(int chapters, size_t bytes) {
    std::string body;
    std::string para = "<p>本章说明施工组织设计、质量保证、安全文明施工与进度计划的具体措施。</p>\n";
    size_t per = bytes / chapters;
    for (int i = 0; i < chapters; ++i) {
        body += "<h1>第" + std::to_string(i + 1) + "章 技术方案</h1>\n";
        size_t start = body.size();
        while (body.size() - start < per) body += para;
    }
    return body;
}

double wall_ms(const std::string& cmd) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    auto t1 = std::chrono::steady_clock::now();
    if (rc != 0) return -1;
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

struct Store {
    fs::path db;
    store::Conn c;
    std::int64_t doc = 0;
};

Store make_store(const std::string& name, int snapshots, const std::string& body) {
    Store s;
    s.db = bench_dir() / name;
    fs::remove(s.db);
    fs::remove(s.db.string() + "-wal");
    fs::remove(s.db.string() + "-shm");
    auto c = store::open_and_migrate_at(s.db);
    if (!c.ok()) return s;
    s.c = std::move(*c);
    (void)s.c.exec("INSERT INTO tender_project(code,name,created_at,updated_at) VALUES('B','bench','','')");
    auto d = store::bid::get_or_create(s.c, s.c.last_insert_rowid(), "technical");
    if (!d.ok()) return s;
    s.doc = d->id;
    (void)s.c.exec("BEGIN");
    auto st = s.c.prepare("INSERT INTO bid_snapshot(document_id,version,content,reason,created_at) VALUES(?,?,?,'auto',?)");
    for (int v = 1; v <= snapshots; ++v) {
        st->reset();
        char day[40];
        std::snprintf(day, sizeof day, "2026-%02d-%02dT08:00:00+00:00", 1 + (v / 28) % 12, 1 + v % 28);
        st->bind(1, s.doc).bind(2, std::int64_t(v)).bind(3, body).bind(4, std::string(day));
        (void)st->run();
    }
    (void)s.c.exec("COMMIT");
    (void)s.c.exec(("UPDATE bid_document SET version=" + std::to_string(snapshots) + " WHERE id=" +
                    std::to_string(s.doc))
                       .c_str());
    return s;
}

void BM_SaveContent(benchmark::State& state) {
    std::string body = chapter_body(200, 2 << 20);
    auto s = make_store("save.db", 500, body);
    // The tool runs the same statements on a copy of the file as it is now.
    (void)s.c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    fs::copy_file(s.db, bench_dir() / "save-tool.db", fs::copy_options::overwrite_existing);
    auto sql = bench_dir() / "save.sql";
    {
        std::ofstream f(sql);
        f << "PRAGMA journal_mode=WAL;\n";
        std::string quoted = body;
        for (int i = 0; i < 100; ++i) {
            std::string b = "'" + std::to_string(i) + quoted + "'";
            f << "UPDATE bid_document SET content=" << b
              << ", version=version+1, updated_at='2026-12-17T00:00:00+00:00' WHERE id=" << s.doc
              << " RETURNING version;\n";
            f << "INSERT INTO bid_snapshot (document_id,version,content,reason,created_at) VALUES (" << s.doc
              << ",(SELECT version FROM bid_document WHERE id=" << s.doc << ")," << b
              << ",'auto','2026-12-17T00:00:00+00:00') ON CONFLICT(document_id,version) DO UPDATE SET "
                 "content=excluded.content, reason=excluded.reason;\n";
            f << "DELETE FROM bid_snapshot WHERE id IN ( WITH ranked AS ( SELECT id, version, substr(created_at,1,10) "
                 "AS day, ROW_NUMBER() OVER (ORDER BY version DESC) AS rn FROM bid_snapshot WHERE document_id = "
              << s.doc << " ) SELECT a.id FROM ranked a WHERE a.rn > 30 AND (SELECT pinned FROM bid_snapshot WHERE "
                          "id = a.id) = 0 AND EXISTS (SELECT 1 FROM ranked b WHERE b.day = a.day AND b.rn > 30 AND "
                          "b.version > a.version) );\n";
        }
    }
    double tool = wall_ms("sqlite3 " + (bench_dir() / "save-tool.db").string() + " < " + sql.string() +
                          " > /dev/null");
    double ours = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i) {
            auto v = store::bid::save_content(s.c, s.doc, std::to_string(i) + body, std::nullopt, "auto");
            benchmark::DoNotOptimize(v);
        }
        ours = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["ours_ms"] = ours;
    state.counters["tool_ms"] = tool;
    state.counters["ratio"] = tool > 0 ? ours / tool : 0;
}
BENCHMARK(BM_SaveContent)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SnapshotList(benchmark::State& state) {
    auto s = make_store("list.db", 200, chapter_body(20, 100000));
    (void)s.c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    std::string q = "SELECT id, document_id, version, reason, created_at, LENGTH(content), label, pinned FROM "
                    "bid_snapshot WHERE document_id=" + std::to_string(s.doc) + " ORDER BY version DESC;";
    double tool = 0;
    {
        auto sql = bench_dir() / "list.sql";
        std::ofstream f(sql);
        for (int i = 0; i < 100; ++i) f << q << "\n";
        f.close();
        tool = wall_ms("sqlite3 " + s.db.string() + " < " + sql.string() + " > /dev/null") / 100.0;
    }
    double ours = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i) {
            auto l = store::snapshot::list(s.c, s.doc);
            benchmark::DoNotOptimize(l);
        }
        ours = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / 100.0;
    }
    state.counters["ours_ms"] = ours;
    state.counters["tool_ms"] = tool;
    state.counters["ratio"] = tool > 0 ? ours / tool : 0;
}
BENCHMARK(BM_SnapshotList)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SanitizeChapter(benchmark::State& state) {
    std::string html;
    while (html.size() < (1 << 20))
        html += "<p style=\"x\">段落<span class=\"a\">文字</span> a&lt;b <b>粗</b></p><table><tr><td colspan=2>格"
                "</td></tr></table><!-- c --><script>x()</script>\n";
    auto file = bench_dir() / "chapter.html";
    std::ofstream(file) << "<html><body>" << html << "</body></html>";
    double tool = wall_ms("xmllint --html --noout " + file.string() + " 2>/dev/null");
    double ours = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto out = store::gen::sanitize_html(html);
        benchmark::DoNotOptimize(out);
        ours = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["ours_ms"] = ours;
    state.counters["tool_ms"] = tool;
}
BENCHMARK(BM_SanitizeChapter)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SanitizeAngles(benchmark::State& state) {
    std::string html(1 << 20, '<');
    for (auto _ : state) {
        auto out = store::gen::sanitize_html(html);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SanitizeAngles)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
