// Folder intake end to end through the commands: a tree of tender material
// built here (documents, a bill of quantities, drawings in sub-folders, a ZIP
// holding another ZIP, hidden files, a link that loops), scanned, imported
// into a project and its drawings read into the project's drawing text.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <random>

#include <nlohmann/json.hpp>

#include "store/reading/dwgtext.hpp"
#include "store/records/materials.hpp"
#include "support/command_env.hpp"
#include "support/dwg_maker.hpp"
#include "support/temp_home.hpp"

namespace folder_cmds {

namespace fs = std::filesystem;
namespace materials = telka_desktop_lib::store::materials;
namespace dwgtext = telka_desktop_lib::store::dwgtext;
using nlohmann::json;

const std::vector<std::string> kDwgStrings = {"设计说明：本工程抗震设防烈度为七度", "建筑面积一万二千平方米",
                                              "屋面防水等级为一级做法详见图集"};

// Object data of a drawing: zero-heavy filler with GBK strings at odd places.
vorla_test::DwgBytes drawing_objects() {
    vorla_test::DwgBytes out(150000, 0);
    std::mt19937 rng(7);
    for (size_t i = 0; i < out.size(); i += 13) out[i] = static_cast<uint8_t>(rng() & 0x0F);
    size_t at = 100;
    for (const auto& s : kDwgStrings) {
        auto b = vorla_test::gbk_bytes(s);
        out[at - 1] = 0;
        std::copy(b.begin(), b.end(), out.begin() + static_cast<ptrdiff_t>(at));
        out[at + b.size()] = 0;
        out[at + b.size() + 1] = 0;
        at += b.size() + 40000;
    }
    return out;
}

std::string dxf_of(const std::vector<std::string>& texts) {
    std::string s = "  0\nSECTION\n  2\nENTITIES\n";
    for (const auto& t : texts) s += "  0\nTEXT\n  1\n" + t + "\n";
    return s + "  0\nENDSEC\n  0\nEOF\n";
}

void put(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    vorla_test::write_file(p, content);
}

// A ZIP made by Python's zipfile from (name, content) pairs.
void make_zip(const fs::path& out, const std::vector<std::pair<std::string, std::string>>& entries) {
    json list = json::array();
    for (const auto& [name, content] : entries) list.push_back({name, content});
    fs::path listing = out.parent_path() / (out.filename().string() + ".json");
    vorla_test::write_file(listing, list.dump());
    const char* script =
        "import json, sys, zipfile\n"
        "entries = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "with zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for name, content in entries:\n"
        "        z.writestr(name, content.encode('latin-1') if name.endswith('.zip') else content.encode('utf-8'))\n";
    auto r = vorla_test::run_program({"/usr/bin/python3", "-c", script, listing.string(), out.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    fs::remove(listing);
}

std::string zip_bytes(const fs::path& scratch, const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::path p = scratch / "inner-tmp.zip";
    make_zip(p, entries);
    std::string b = vorla_test::read_file(p);
    fs::remove(p);
    return b;
}

// Latin-1 text carrying raw bytes through JSON.
std::string as_latin1(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

class FolderIntake : public ::testing::Test {
protected:
    void SetUp() override {
        tree_ = env_.root() / "投标资料";
        fs::path t = tree_;
        put(t / "招标文件（正式稿）.pdf", "%PDF-1.4 tender\n");
        put(t / "答疑纪要.pdf", "%PDF-1.4 answers\n");
        put(t / "工程量清单.xlsx", "PK boq");
        put(t / "报价表.xls", "xls price sheet");
        put(t / "说明.txt", "readme");
        put(t / "资料.rar", "Rar! archive");
        put(t / "设计图纸/结构/基础.pdf", "%PDF-1.4 foundation drawing\n");
        put(t / "图纸/建筑/01-平面图.dxf", dxf_of({"设计说明", "本工程抗震设防烈度为七度", "图纸目录"}));
        vorla_test::DwgSpec layout;
        layout.objects = drawing_objects();
        auto dwg = vorla_test::make_dwg(layout);
        put(t / "图纸/建筑/02-立面图.dwg", std::string(dwg.begin(), dwg.end()));
        put(t / "坏图.dwg", "NOT A DRAWING AT ALL");
        put(t / "总图.dxf", dxf_of({"SITE PLAN", "ABC 123"}));
        // A ZIP beside a folder of its own name is taken as already unpacked.
        put(t / "招标文件/商务部分.docx", "PK business part");
        put(t / "招标文件.zip", "PK not opened");
        // Hidden things and a loop back to the top.
        put(t / ".DS_Store", "x");
        put(t / "~$招标文件.docx", "lock");
        put(t / ".git/招标文件.pdf", "%PDF-1.4 hidden\n");
        fs::create_directory_symlink("../..", t / "图纸/建筑/回到上层");
        fs::create_symlink("答疑纪要.pdf", t / "链接.pdf");
        // An archive holding another archive, a drawing and hidden entries.
        std::string inner = zip_bytes(env_.root(), {{"深层/不展开.pdf", "%PDF-1.4 deep\n"}});
        make_zip(t / "补充资料.zip", {{"第一册/补遗一.pdf", "%PDF-1.4 addendum one\n"},
                                    {"图纸/详图.dxf", dxf_of({"结构形式：框架结构", "地上5层，地下1层"})},
                                    {"内层.zip", as_latin1(inner)},
                                    {"__MACOSX/第一册/._补遗一.pdf", "mac"},
                                    {"第一册/.hidden.pdf", "hidden"}});
    }

    json ok(const std::string& name, const json& args) {
        auto o = env_.call(name, args);
        EXPECT_TRUE(o.ok) << name << ": " << o.body;
        return o.ok ? json::parse(o.body) : json();
    }
    std::string fail(const std::string& name, const json& args) {
        auto o = env_.call(name, args);
        EXPECT_FALSE(o.ok) << name << " answered " << o.body;
        return o.body;
    }
    int64_t new_project(const std::string& name) {
        json input = {{"code", "ZB-1"}, {"name", name}, {"category", "工程"}, {"owner", ""},
                      {"stage", ""},    {"status", "进行中"}, {"remark", ""}};
        return ok("tender_create_project", {{"input", input}}).get<int64_t>();
    }
    std::map<std::string, std::string> kinds_of(const json& scan) {
        std::map<std::string, std::string> m;
        for (const auto& it : scan["items"]) m[it["rel"].get<std::string>()] = it["kind"].get<std::string>();
        return m;
    }
    fs::path cache() const { return env_.data_dir() / "folder-import-cache"; }
    std::vector<fs::path> cache_entries() const {
        std::vector<fs::path> v;
        std::error_code ec;
        for (auto it = fs::directory_iterator(cache(), ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            v.push_back(it->path());
        return v;
    }
    std::string drawing_index(int64_t project) {
        auto g = env_.db().conn();
        EXPECT_TRUE(g.ok());
        auto r = materials::get_drawing_index(g->get(), project);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? *r : "";
    }
    std::string drawing_text(int64_t project) {
        auto g = env_.db().conn();
        EXPECT_TRUE(g.ok());
        auto r = materials::get_drawing_text(g->get(), project);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? *r : "";
    }

    vorla_test::CommandEnv env_;
    fs::path tree_;
};

TEST_F(FolderIntake, ScanProposesKindsAndExpandsTheArchiveOnce) {
    auto scan = ok("tender_folder_scan", {{"dir", tree_.string()}});
    std::map<std::string, std::string> want = {
        {"图纸/建筑/01-平面图.dxf", "drawing"},
        {"图纸/建筑/02-立面图.dwg", "drawing"},
        {"坏图.dwg", "drawing"},
        {"工程量清单.xlsx", "boq"},
        {"总图.dxf", "drawing"},
        {"报价表.xls", "addendum"},
        {"招标文件（正式稿）.pdf", "tender"},
        {"招标文件.zip", "archive"},
        {"招标文件/商务部分.docx", "addendum"},
        {"答疑纪要.pdf", "addendum"},
        {"补充资料.zip/内层.zip", "archive"},
        {"补充资料.zip/图纸/详图.dxf", "drawing"},
        {"补充资料.zip/第一册/补遗一.pdf", "addendum"},
        {"设计图纸/结构/基础.pdf", "drawing"},
        {"说明.txt", "skip"},
        {"资料.rar", "archive"},
    };
    EXPECT_EQ(kinds_of(scan), want);
    EXPECT_EQ(scan["note"], "");
    // Byte order of rel, and each item's keys in their order.
    std::vector<std::string> rels;
    for (const auto& it : scan["items"]) rels.push_back(it["rel"]);
    EXPECT_TRUE(std::is_sorted(rels.begin(), rels.end()));
    auto raw = env_.call("tender_folder_scan", {{"dir", tree_.string()}});
    EXPECT_NE(raw.body.find(R"({"rel":"报价表.xls","kind":"addendum","size":15})"), std::string::npos) << raw.body;

    // Unpacked once into a folder named by the archive's hash, marked done.
    auto entries = cache_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].filename().string().size(), 16u);
    EXPECT_TRUE(fs::exists(entries[0] / ".done"));
    EXPECT_EQ(vorla_test::read_file(entries[0] / "第一册/补遗一.pdf"), "%PDF-1.4 addendum one\n");
    EXPECT_FALSE(fs::exists(entries[0] / "__MACOSX"));

    // The next scan reuses that folder instead of unpacking again: a file put
    // there shows up, and the planted one is not overwritten.
    put(entries[0] / "后补.pdf", "%PDF-1.4 planted\n");
    vorla_test::write_file(entries[0] / "第一册/补遗一.pdf", "%PDF-1.4 changed\n");
    auto again = kinds_of(ok("tender_folder_scan", {{"dir", tree_.string()}}));
    EXPECT_EQ(again.count("补充资料.zip/后补.pdf"), 1u);
    EXPECT_EQ(vorla_test::read_file(entries[0] / "第一册/补遗一.pdf"), "%PDF-1.4 changed\n");
    EXPECT_EQ(cache_entries().size(), 1u);

    // Without its marker the folder is unpacked afresh.
    fs::remove(entries[0] / ".done");
    auto third = kinds_of(ok("tender_folder_scan", {{"dir", tree_.string()}}));
    EXPECT_EQ(third, want);
    EXPECT_EQ(vorla_test::read_file(entries[0] / "第一册/补遗一.pdf"), "%PDF-1.4 addendum one\n");

    // The chosen folder itself is never written.
    EXPECT_FALSE(fs::exists(tree_ / "补充资料"));
}

TEST_F(FolderIntake, StaleCacheEntriesGoAndBrokenArchivesStayFiles) {
    ok("tender_folder_scan", {{"dir", tree_.string()}});
    auto entries = cache_entries();
    ASSERT_EQ(entries.size(), 1u);
    // A day and an hour old: removed by the next scan, then unpacked afresh.
    put(entries[0] / "后补.pdf", "%PDF-1.4 planted\n");
    fs::last_write_time(entries[0], fs::file_time_type::clock::now() - std::chrono::hours(25));
    fs::create_directories(cache() / "future");
    fs::last_write_time(cache() / "future", fs::file_time_type::clock::now() + std::chrono::hours(48));
    put(tree_ / "损坏.zip", "PK\x03\x04 this is no archive");
    auto scan = ok("tender_folder_scan", {{"dir", tree_.string()}});
    auto kinds = kinds_of(scan);
    EXPECT_EQ(kinds.count("补充资料.zip/后补.pdf"), 0u);
    EXPECT_EQ(kinds.count("补充资料.zip/第一册/补遗一.pdf"), 1u);
    EXPECT_EQ(kinds["损坏.zip"], "archive");
    std::string note = scan["note"];
    EXPECT_EQ(note.rfind("损坏.zip 解压失败：", 0), 0u) << note;
    EXPECT_EQ(note.find('\n'), std::string::npos) << note;
    EXPECT_TRUE(fs::exists(cache() / "future"));
    // Nothing half-unpacked is left behind for the broken one.
    size_t folders = 0;
    for (const auto& e : cache_entries()) {
        if (e.filename() == "future") continue;
        ++folders;
        EXPECT_TRUE(fs::exists(e / ".done")) << e;
    }
    EXPECT_EQ(folders, 1u);
}

TEST_F(FolderIntake, ImportSavesByKindAndRecordsTheDrawingIndex) {
    int64_t project = new_project("文件夹导入");
    auto scan = ok("tender_folder_scan", {{"dir", tree_.string()}});
    json rels = json::array();
    for (const auto& it : scan["items"]) rels.push_back(it["rel"]);
    rels.push_back("已删除.pdf");  // gone since the scan: ignored without a note

    auto raw = env_.call("tender_folder_import", {{"projectId", project}, {"dir", tree_.string()}, {"rels", rels}});
    ASSERT_TRUE(raw.ok) << raw.body;
    EXPECT_EQ(raw.body.find(R"({"saved":6,"deduped":0,"drawings":6,"mainFileId":)"), 0u) << raw.body;
    auto r = json::parse(raw.body);
    EXPECT_EQ(r["failed"], json::array());

    std::map<std::string, std::pair<std::string, std::string>> got;
    int64_t main_id = 0;
    for (const auto& f : ok("tender_list_files", {{"projectId", project}})) {
        got[f["fileName"]] = {f["fileKind"], f["fileRole"]};
        if (f["fileName"] == "招标文件（正式稿）.pdf") main_id = f["id"];
    }
    std::map<std::string, std::pair<std::string, std::string>> want = {
        {"招标文件（正式稿）.pdf", {"tender", "main"}},
        {"答疑纪要.pdf", {"tender", "addendum"}},
        {"商务部分.docx", {"tender", "addendum"}},
        {"补遗一.pdf", {"tender", "addendum"}},
        {"报价表.xls", {"purchase_list", "main"}},
        {"工程量清单.xlsx", {"purchase_list", "main"}},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(r["mainFileId"], main_id);

    EXPECT_EQ(drawing_index(project),
              "· 图纸/建筑：平面图、立面图\n"
              "· （根目录）：坏图、总图\n"
              "· 补充资料.zip/图纸：详图\n"
              "· 设计图纸/结构：基础");

    // The same choice again: everything is already there.
    auto second = ok("tender_folder_import", {{"projectId", project}, {"dir", tree_.string()}, {"rels", rels}});
    EXPECT_EQ(second["saved"], 0);
    EXPECT_EQ(second["deduped"], 6);
    EXPECT_TRUE(second["mainFileId"].is_null());

    // Without drawings the index stays; with only drawings it is replaced and nothing is saved.
    ok("tender_folder_import", {{"projectId", project}, {"dir", tree_.string()}, {"rels", {"说明.txt"}}});
    EXPECT_EQ(drawing_index(project).rfind("· 图纸/建筑：", 0), 0u);
    auto only = ok("tender_folder_import",
                   {{"projectId", project}, {"dir", tree_.string()}, {"rels", {"总图.dxf", "设计图纸/结构/基础.pdf"}}});
    EXPECT_EQ(only["saved"], 0);
    EXPECT_EQ(only["drawings"], 2);
    EXPECT_EQ(drawing_index(project), "· （根目录）：总图\n· 设计图纸/结构：基础");

    // The archive was unpacked by the first scan and reused by both imports.
    EXPECT_EQ(cache_entries().size(), 1u);
}

TEST_F(FolderIntake, ImportDoesNotWaitForTheSharedConnection) {
    int64_t project = new_project("独立连接");
    json args = {{"projectId", project}, {"dir", tree_.string()}, {"rels", {"答疑纪要.pdf", "工程量清单.xlsx", "总图.dxf"}}};
    std::future<telka_desktop_lib::ipc::Outcome> pending;
    {
        // Someone else holds the shared connection for the whole import.
        auto held = env_.db().conn();
        ASSERT_TRUE(held.ok());
        pending = std::async(std::launch::async, [&] { return env_.call("tender_folder_import", args); });
        bool finished = pending.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(finished) << "the import waited for the shared connection";
    }
    auto o = pending.get();
    ASSERT_TRUE(o.ok) << o.body;
    auto r = json::parse(o.body);
    EXPECT_EQ(r["saved"], 2);
    EXPECT_EQ(r["drawings"], 1);
    EXPECT_EQ(drawing_index(project), "· （根目录）：总图");
    EXPECT_EQ(ok("tender_list_files", {{"projectId", project}}).size(), 2u);
}

TEST_F(FolderIntake, TenderDocumentsBecomeAddendaOnceThereIsAMainOne) {
    put(tree_ / "第二册/招标文件（补充）.pdf", "%PDF-1.4 second tender\n");
    int64_t project = new_project("两份招标文件");
    auto r = ok("tender_folder_import",
                {{"projectId", project},
                 {"dir", tree_.string()},
                 {"rels", {"招标文件（正式稿）.pdf", "第二册/招标文件（补充）.pdf"}}});
    EXPECT_EQ(r["saved"], 2);
    ASSERT_FALSE(r["mainFileId"].is_null());
    for (const auto& f : ok("tender_list_files", {{"projectId", project}})) {
        bool first = f["fileName"] == "招标文件（正式稿）.pdf";
        EXPECT_EQ(f["fileRole"], first ? "main" : "addendum") << f.dump();
        if (first) EXPECT_EQ(f["id"], r["mainFileId"]);
    }
    // A later import into the same project makes every tender document an addendum.
    put(tree_ / "招标文件（更正）.pdf", "%PDF-1.4 corrected\n");
    auto later = ok("tender_folder_import",
                    {{"projectId", project}, {"dir", tree_.string()}, {"rels", {"招标文件（更正）.pdf"}}});
    EXPECT_EQ(later["saved"], 1);
    EXPECT_TRUE(later["mainFileId"].is_null());
}

TEST_F(FolderIntake, DrawingTextIsReadAndStoredWithHeaders) {
    int64_t project = new_project("图纸文字");
    json rels = {"图纸/建筑/01-平面图.dxf", "图纸/建筑/02-立面图.dwg", "坏图.dwg", "总图.dxf",
                 "设计图纸/结构/基础.pdf", "补充资料.zip/图纸/详图.dxf", "已删除.dwg"};
    auto raw = env_.call("tender_drawing_text_read", {{"projectId", project}, {"dir", tree_.string()}, {"rels", rels}});
    ASSERT_TRUE(raw.ok) << raw.body;
    auto r = json::parse(raw.body);
    EXPECT_EQ(raw.body.find(R"({"files":3,"lines":)"), 0u) << raw.body;
    std::vector<std::string> failed = r["failed"];
    EXPECT_EQ(failed, (std::vector<std::string>{"坏图.dwg：不是 dwg 文件", "总图.dxf：没读出文字"}));

    std::string text = drawing_text(project);
    EXPECT_EQ(text.rfind("【图纸/建筑/01-平面图.dxf】\n设计说明\n本工程抗震设防烈度为七度\n图纸目录\n【图纸/建筑/02-立面图.dwg】\n", 0),
              0u)
        << text;
    for (const auto& s : kDwgStrings) EXPECT_NE(text.find(s), std::string::npos) << s;
    auto tail = std::string("【补充资料.zip/图纸/详图.dxf】\n结构形式：框架结构\n地上5层，地下1层\n");
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find("基础.pdf"), std::string::npos);

    // Counts: every line read, and those naming an overview word.
    size_t lines = 0, useful = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("【", 0) == 0) continue;
        ++lines;
        if (dwgtext::has_overview_keyword(line)) ++useful;
    }
    EXPECT_EQ(r["lines"], lines);
    EXPECT_EQ(r["useful"], useful);

    // An empty choice stores an empty text.
    auto none = ok("tender_drawing_text_read", {{"projectId", project}, {"dir", tree_.string()}, {"rels", json::array()}});
    EXPECT_EQ(none, json({{"files", 0}, {"lines", 0}, {"useful", 0}, {"failed", json::array()}}));
    EXPECT_EQ(drawing_text(project), "");

    // A project that does not exist fails at the save, after reading.
    auto missing = fail("tender_drawing_text_read",
                        {{"projectId", 987654}, {"dir", tree_.string()}, {"rels", {"图纸/建筑/01-平面图.dxf"}}});
    EXPECT_EQ(missing.rfind("保存图纸文字失败: ", 0), 0u) << missing;
}

TEST_F(FolderIntake, RefusedFolders) {
    EXPECT_EQ(fail("tender_folder_scan", {{"dir", (tree_ / "无此目录").string()}}).rfind("文件夹导入无法访问该文件夹: ", 0),
              0u);
    EXPECT_EQ(fail("tender_folder_scan", {{"dir", (tree_ / "说明.txt").string()}}), "文件夹导入请选择一个文件夹");
    EXPECT_EQ(fail("tender_folder_scan", {{"dir", "/etc"}}), "文件夹导入拒绝读取系统或密钥目录：/etc");
    EXPECT_EQ(fail("tender_folder_import", {{"projectId", 1}, {"dir", "/etc"}, {"rels", json::array()}}),
              "文件夹导入拒绝读取系统或密钥目录：/etc");
    EXPECT_EQ(fail("tender_drawing_text_read", {{"projectId", 1}, {"dir", "/etc"}, {"rels", json::array()}}),
              "文件夹导入拒绝读取系统或密钥目录：/etc");
}

class FolderCaps : public ::testing::Test {
protected:
    json scan(const fs::path& dir) {
        auto o = env_.call("tender_folder_scan", {{"dir", dir.string()}});
        EXPECT_TRUE(o.ok) << o.body;
        return o.ok ? json::parse(o.body) : json();
    }
    static void files_into(const fs::path& dir, size_t n) {
        fs::create_directories(dir);
        for (size_t i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%04zu.pdf", i);
            vorla_test::write_file(dir / name, "x");
        }
    }
    vorla_test::CommandEnv env_;
};

TEST_F(FolderCaps, ThreeThousandFilesAtMost) {
    fs::path exact = env_.root() / "exact";
    files_into(exact, 3000);
    auto a = scan(exact);
    EXPECT_EQ(a["items"].size(), 3000u);
    EXPECT_EQ(a["note"], "");

    fs::path many = env_.root() / "many";
    files_into(many, 3500);
    auto b = scan(many);
    ASSERT_EQ(b["items"].size(), 3000u);
    EXPECT_EQ(b["items"][0]["rel"], "f0000.pdf");
    EXPECT_EQ(b["items"][2999]["rel"], "f2999.pdf");
    EXPECT_EQ(b["note"], "文件夹里文件太多，只扫了前 3000 个（或超过 8 层的没扫）。请选更具体的文件夹。");
}

TEST_F(FolderCaps, CapNoteThenArchiveNotesOnTheNextLine) {
    fs::path dir = env_.root() / "notes";
    files_into(dir, 3001);
    const char* script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    z.writestr('正文.pdf', '%PDF-1.4 ok', zipfile.ZIP_DEFLATED)\n"
        "    z.writestr('压缩.pdf', '%PDF-1.4 bz', zipfile.ZIP_BZIP2)\n"
        "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
        "    z.writestr('图纸/总图.dxf', '0', zipfile.ZIP_LZMA)\n";
    auto r = vorla_test::run_program(
        {"/usr/bin/python3", "-c", script, (dir / "a.zip").string(), (dir / "b.zip").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    auto s = scan(dir);
    EXPECT_EQ(s["note"],
              "文件夹里文件太多，只扫了前 3000 个（或超过 8 层的没扫）。请选更具体的文件夹。\n"
              "a.zip 里的 压缩.pdf：压缩方式不支持，已跳过；b.zip 里的 图纸/总图.dxf：压缩方式不支持，已跳过");
    std::vector<std::string> rels;
    for (const auto& it : s["items"]) rels.push_back(it["rel"]);
    ASSERT_GE(rels.size(), 2u);
    EXPECT_EQ(rels[0], "a.zip/正文.pdf");
    EXPECT_EQ(rels[1], "f0000.pdf");  // b.zip unpacked nothing
}

TEST_F(FolderCaps, EightLevelsDeepAtMost) {
    fs::path top = env_.root() / "deep";
    fs::path d = top;
    for (int level = 1; level <= 9; ++level) {
        d /= "l" + std::to_string(level);
        fs::create_directories(d);
        vorla_test::write_file(d / ("at" + std::to_string(level) + ".pdf"), "x");
    }
    auto s = scan(top);
    std::vector<std::string> rels;
    for (const auto& it : s["items"]) rels.push_back(it["rel"]);
    ASSERT_EQ(rels.size(), 7u);
    EXPECT_EQ(rels.back(), "l1/l2/l3/l4/l5/l6/l7/at7.pdf");
    EXPECT_EQ(s["note"], "");
}

}  // namespace folder_cmds
