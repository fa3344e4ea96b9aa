/*
 * Follows a tender file through its life in the store: saving with checks and deduplication,
 * changes of role, status and progress, confirmation of parsed items, and deletion. Saving copies
 * the source into files/<project id> under the data folder and writes a tender_file row, so the
 * tests look at both the database and the disk. The fixture opens its own database connection and
 * adds a project first, because a save needs an existing one. Hashes are compared with those of
 * sha256sum as an independent measure.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixture.hpp"
#include "store/records/tender.hpp"
#include "support/json_doc.hpp"

namespace tender = telka_desktop_lib::store::tender;
using namespace tender_test;

namespace {

// Adds a project and a folder of source files to the back end that Env starts. The source folder
// is kept apart from the stored copies, so files_in counts only what a save left behind.
class Files : public Env {
protected:
    void SetUp() override {
        // Must come first: db() and root_ are set up there.
        Env::SetUp();
        tender::ProjectInput in;
        in.name = "项目";
        pid_ = *tender::insert_project(db(), in);
        src_ = root_ / "src";
        fs::create_directories(src_);
    }
    fs::path make(const std::string& name, const std::string& bytes) {
        write_bytes(src_ / name, bytes);
        return src_ / name;
    }
    // A pid of 0 stands for the fixture's own project. A refused save marks the test as failed and
    // answers an empty SavedFile, so the caller can go on reading fields.
    tender::SavedFile save(const fs::path& p, const std::string& kind = "tender", int64_t pid = 0) {
        auto s = tender::save_file(db(), pid ? pid : pid_, kind, p);
        EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error());
        return s.ok() ? *s : tender::SavedFile{};
    }
    // Answers the refusal's message, or an empty string if the file was accepted.
    std::string save_err(const fs::path& p, const std::string& kind = "tender") {
        auto s = tender::save_file(db(), pid_, kind, p);
        return s.ok() ? "" : s.error();
    }
    size_t files_in(const fs::path& d) {
        size_t n = 0;
        std::error_code ec;
        // With the error_code overload a folder that does not exist yields no entries and counts
        // as 0, which the size cap test relies on. Temporary files are counted like others, so
        // leftovers show up.
        for (auto& e : fs::directory_iterator(d, ec)) { (void)e; ++n; }
        return n;
    }
    int64_t pid_ = 0;
    fs::path src_;
};

TEST_F(Files, SavingTheSamePdfTwiceDeduplicates) {
    auto pdf = make("招标文件.pdf", tiny_pdf("tender"));
    auto first = save(pdf);
    EXPECT_FALSE(first.deduped);
    EXPECT_EQ(first.dedup_of, "");
    auto [rc, sum] = sh("sha256sum " + q(pdf));
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(first.file.sha256, sum.substr(0, 64));
    EXPECT_EQ(first.file.status, "uploaded");
    EXPECT_EQ(first.file.file_role, "main");
    EXPECT_EQ(first.file.file_size, static_cast<int64_t>(tiny_pdf("tender").size()));
    fs::path dir = data_dir() / "files" / std::to_string(pid_);
    // The stored name is the first 16 hex digits of the hash, an underscore and the name of the
    // source file.
    EXPECT_EQ(fs::path(first.file.file_path), dir / (first.file.sha256.substr(0, 16) + "_招标文件.pdf"));
    EXPECT_EQ(sh("sha256sum " + q(first.file.file_path)).second.substr(0, 64), first.file.sha256);

    auto again = make("改名.pdf", tiny_pdf("tender"));
    // The new name and the other kind make no difference: equal bytes within one project lead back
    // to the first row, and dedup_of gives the name it was saved under.
    auto second = save(again, "purchase_list");
    EXPECT_TRUE(second.deduped);
    EXPECT_EQ(second.dedup_of, "招标文件.pdf");
    EXPECT_EQ(second.file.id, first.file.id);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tender_file"), 1);
    EXPECT_EQ(files_in(dir), 1u);  // no second copy, no temporary left behind

    auto j = test_support::as_doc(second);
    // The comparison of raw text fixes file as the first key of the answer.
    EXPECT_EQ(j.dump().substr(0, 8), "{\"file\":");
    EXPECT_EQ(j["deduped"], true);
    EXPECT_EQ(j["dedupOf"], "招标文件.pdf");

    // Another project gets its own row and copy.
    tender::ProjectInput in;
    in.name = "二";
    int64_t other = *tender::insert_project(db(), in);
    auto third = save(pdf, "tender", other);
    EXPECT_FALSE(third.deduped);
    EXPECT_EQ(fs::path(third.file.file_path).parent_path(), data_dir() / "files" / std::to_string(other));
}

TEST_F(Files, KindAndExtensionChecks) {
    // The extension is compared without regard to case, while the kind further down is not:
    // "Tender" is unknown.
    EXPECT_EQ(save(make("标书.PDF", "x")).file.file_kind, "tender");
    // The same table file is refused as a tender but accepted as a purchase list, and the message
    // points the user there.
    EXPECT_EQ(save_err(make("清单.xlsx", "y")),
              "「清单.xlsx」是表格文件，请改用下方「采购清单」入口上传（表格仅作附件保存，不参与要点抽取）");
    EXPECT_EQ(save(make("清单.xlsx", "y"), "purchase_list").file.file_kind, "purchase_list");
    EXPECT_EQ(save_err(make("说明.txt", "z"), "purchase_list"),
              "「说明.txt」的格式暂不支持，采购清单请上传 .xls / .xlsx / PDF");
    EXPECT_EQ(save_err(make("a.pdf", "w"), "Tender"), "未知的文件类别「Tender」");
    // A name that is nothing but .pdf has no extension.
    EXPECT_EQ(save_err(make(".pdf", "v")),
              "「.pdf」的格式暂不支持解析，招标文件请上传 PDF、OFD 或 Word（.docx / .doc）");
    EXPECT_EQ(save_err(src_ / "missing.pdf").rfind("读取文件信息失败: ", 0), 0u);
    EXPECT_EQ(save_err(make("空.pdf", "")), "文件 空.pdf 是空文件（0 字节），没有可读的内容，已拒绝上传；请检查原文件后重新选择");
    EXPECT_EQ(files_in(data_dir() / "files" / std::to_string(pid_)), 2u);  // the two saved above, no copy of the empty one
}

TEST_F(Files, SizeCapIsExactlyThreeHundredMebibytes) {
    fs::path big = src_ / "big.pdf";
    { std::ofstream(big).put('\0'); }
    // 300 * 1024 * 1024 is 314572800, so this is one byte too many. That byte is about 0.00000095
    // MB, and the message prints six decimals so that the size does not read as equal to the
    // limit.
    fs::resize_file(big, 314'572'801);
    EXPECT_EQ(save_err(big), "文件 big.pdf 大小 300.000001 MB 超过单文件上限 300.0 MB，已拒绝上传");
    EXPECT_EQ(files_in(data_dir() / "files" / std::to_string(pid_)), 0u);  // refused before any copy
    // Exactly at the cap the file is accepted, and its copy must match in both size and hash.
    fs::resize_file(big, 314'572'800);
    auto ok = save(big);
    EXPECT_EQ(ok.file.file_size, 314'572'800);
    EXPECT_EQ(fs::file_size(ok.file.file_path), 314'572'800u);
    EXPECT_EQ(ok.file.sha256, sh("sha256sum " + q(big)).second.substr(0, 64));
}

TEST_F(Files, FailedRecordLeavesNoCopyBehind) {
    // No project has the id 4242, so the save must fail and leave neither a copy nor a new project
    // folder.
    auto r = tender::save_file(db(), 4242, "tender", make("a.pdf", "orphan"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "项目不存在或已删除");
    EXPECT_FALSE(fs::exists(data_dir() / "files" / "4242"));
}

TEST_F(Files, RefusedNameIsStillDeduplicatedByContent) {
    save(make("ok.pdf", "same"));
    fs::create_directories(src_ / "x");
    write_bytes(src_ / "x" / "COM1.pdf", "same");
    // COM1.pdf is a refused name, but its content is already stored, so no file of that name has
    // to be written and the save answers the existing row. Only new content under that name meets
    // the name check.
    auto r = tender::save_file(db(), pid_, "tender", src_ / "x" / "COM1.pdf");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->deduped);
    EXPECT_EQ(r->dedup_of, "ok.pdf");
    auto d3 = make("COM1.pdf", "new content");
    EXPECT_EQ(save_err(d3), "包内条目名非法（Windows 保留设备名）：COM1.pdf");
    EXPECT_EQ(files_in(data_dir() / "files" / std::to_string(pid_)), 1u);  // the temporary copy is gone
}

TEST_F(Files, RolesStatesAndProgress) {
    auto f = save(make("a.pdf", "a")).file;
    // Roles must match exactly: a capital letter, a trailing space or an empty string is refused.
    for (std::string bad : {"Main", "qa ", ""})
        EXPECT_EQ(tender::set_file_role(db(), f.id, bad).error(),
                  "未知的文件角色「" + bad + "」（应为 main / addendum / qa）");
    EXPECT_EQ(tender::set_file_role(db(), 999, "qa").error(), "文件不存在或已删除");
    ASSERT_TRUE(tender::set_file_role(db(), f.id, "addendum").ok());
    EXPECT_EQ(tender::get_file(db(), f.id)->file_role, "addendum");

    // Progress is held between 0 and 100, so 150 is stored as 100 and -5 as 0.
    ASSERT_TRUE(tender::set_file_status(db(), f.id, "parsing", 150, "").ok());
    EXPECT_EQ(tender::get_file(db(), f.id)->parse_progress, 100);
    ASSERT_TRUE(tender::set_file_status(db(), f.id, "parsing", -5, "").ok());
    EXPECT_EQ(tender::get_file(db(), f.id)->parse_progress, 0);
    ASSERT_TRUE(tender::set_parse_progress(db(), f.id, 36).ok());
    EXPECT_EQ(tender::get_file(db(), f.id)->parse_progress, 36);
    ASSERT_TRUE(tender::set_file_status(db(), f.id, "failed", 0, "模型超时").ok());
    // Progress moves only while the file is being parsed. After a failure the late 88 is accepted
    // without an error but changes nothing, so 0 and the error text stay.
    ASSERT_TRUE(tender::set_parse_progress(db(), f.id, 88).ok());
    auto failed = *tender::get_file(db(), f.id);
    EXPECT_EQ(failed.parse_progress, 0);
    EXPECT_EQ(failed.parse_error, "模型超时");
    // A status for a row that does not exist is no error, unlike a role.
    EXPECT_TRUE(tender::set_file_status(db(), 999, "parsed", 100, "").ok());

    // An interrupted re-parse: parsed before -> parsed again; never -> uploaded.
    ASSERT_TRUE(tender::reset_file_status(db(), f.id).ok());
    EXPECT_EQ(tender::get_file(db(), f.id)->status, "uploaded");
    // The parse_result row for this file is what marks it as parsed before; the reset then answers
    // parsed with progress 100 instead of uploaded.
    exec("INSERT INTO parse_result(category,project_id,file_id) VALUES('score'," + std::to_string(pid_) + "," + std::to_string(f.id) + ")");
    ASSERT_TRUE(tender::reset_file_status(db(), f.id).ok());
    auto reset = *tender::get_file(db(), f.id);
    EXPECT_EQ(reset.status, "parsed");
    EXPECT_EQ(reset.parse_progress, 100);

    ASSERT_TRUE(tender::save_analysis_trace(db(), f.id, "{\"c\":1}", "[]", "{}").ok());
    auto j = test_support::as_doc(*tender::get_file(db(), f.id));
    // The trace is handed out as the stored text, not as a nested object.
    EXPECT_EQ(j["parseCoverageJson"], "{\"c\":1}");
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // The front end's field names are pinned together with their order, so a new or moved field
    // has to be entered here as well.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "projectId", "fileName", "filePath", "fileSize", "fileKind",
                                              "status", "parseProgress", "createdAt", "sha256", "fileRole",
                                              "parseError", "textSha256", "textPageCount", "textOcrPages",
                                              "parseCoverageJson", "sectionJson", "factsJson",
                                              "textGarbledPages"}));

    auto missing = tender::get_file(db(), 999);
    EXPECT_EQ(missing.error(), "文件不存在: Query returned no rows");
    auto list = tender::list_files(db(), pid_);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->size(), 1u);
}

TEST_F(Files, ConfirmStatusAcceptsOnlyItsThreeValues) {
    exec("INSERT INTO parse_result(category,project_id) VALUES('score'," + std::to_string(pid_) + ")");
    for (std::string s : {"ai", "confirmed", "doubt"}) {
        // The row just inserted is the first in a fresh table, hence id 1.
        ASSERT_TRUE(tender::update_confirm(db(), 1, s).ok());
        EXPECT_EQ(text("SELECT confirm_status FROM parse_result"), s);
    }
    EXPECT_FALSE(tender::update_confirm(db(), 1, "whatever").ok());
    // The refused value leaves the last one from the loop in place.
    EXPECT_EQ(text("SELECT confirm_status FROM parse_result"), "doubt");
    EXPECT_EQ(tender::update_confirm(db(), 2, "ai").error(), "解析条目不存在");
}

TEST_F(Files, DeleteRemovesTheCopyWhenTheLastRowGoes) {
    auto f = save(make("a.pdf", "shared")).file;
    // A second row naming the same stored copy (as an old row without a hash would).
    exec("INSERT INTO tender_file(project_id,file_name,file_path) VALUES(" + std::to_string(pid_) + ",'a.pdf','" +
         f.file_path + "')");
    // SQLite keeps this id per connection, so it must be read on the connection that ran the
    // insert and before any further insert there.
    int64_t second = db().last_insert_rowid();
    ASSERT_TRUE(tender::delete_file(db(), f.id).ok());
    // The second row still names the copy, so deleting the first row leaves the file on disk.
    EXPECT_TRUE(fs::exists(f.file_path));
    ASSERT_TRUE(tender::delete_file(db(), second).ok());
    EXPECT_FALSE(fs::exists(f.file_path));
    // Deleting an unknown id succeeds and does nothing.
    EXPECT_TRUE(tender::delete_file(db(), 12345).ok());

    // A copy already gone from the disk is no failure.
    auto g = save(make("b.pdf", "gone")).file;
    fs::remove(g.file_path);
    EXPECT_TRUE(tender::delete_file(db(), g.id).ok());

    // A row that names a file outside the project's folder never removes it.
    auto outside = make("keep.pdf", "keep me");
    exec("INSERT INTO tender_file(project_id,file_name,file_path) VALUES(" + std::to_string(pid_) + ",'keep.pdf','" +
         outside.string() + "')");
    ASSERT_TRUE(tender::delete_file(db(), db().last_insert_rowid()).ok());
    EXPECT_TRUE(fs::exists(outside));
}

}  // namespace
