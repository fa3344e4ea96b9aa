// Opens a business database for the tests of this folder.
#pragma once

#include <filesystem>

#include "store/mod.hpp"
#include "store/sqlite.hpp"

namespace tender_test {

inline telka_desktop_lib::Result<telka_desktop_lib::store::Conn> open_test_db(const std::filesystem::path& p) {
    using namespace telka_desktop_lib;
    VORLA_TRY(store::Conn c, store::open_business_file(p));
    VORLA_CHECK(c.exec(R"sql(
CREATE TABLE tender_project (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT NOT NULL DEFAULT '', name TEXT NOT NULL,
  category TEXT NOT NULL DEFAULT '', deadline TEXT, owner TEXT NOT NULL DEFAULT '', stage TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'active', budget REAL, remark TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL DEFAULT '',
  updated_at TEXT NOT NULL DEFAULT '', uuid TEXT, company_id INTEGER);
CREATE TABLE tender_file (id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES tender_project(id) ON DELETE CASCADE, file_name TEXT NOT NULL,
  file_path TEXT NOT NULL DEFAULT '', file_size INTEGER NOT NULL DEFAULT 0, file_kind TEXT NOT NULL DEFAULT 'tender',
  status TEXT NOT NULL DEFAULT 'uploaded', parse_progress INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL DEFAULT '',
  uuid TEXT, sha256 TEXT NOT NULL DEFAULT '', file_role TEXT NOT NULL DEFAULT 'main', parse_error TEXT NOT NULL DEFAULT '',
  text_sha256 TEXT NOT NULL DEFAULT '', text_kind TEXT NOT NULL DEFAULT '', text_page_count INTEGER NOT NULL DEFAULT 0,
  text_char_count INTEGER NOT NULL DEFAULT 0, text_ocr_pages TEXT NOT NULL DEFAULT '',
  text_extracted_at TEXT NOT NULL DEFAULT '', text_layout_json TEXT NOT NULL DEFAULT '',
  parse_coverage_json TEXT NOT NULL DEFAULT '', section_json TEXT NOT NULL DEFAULT '', facts_json TEXT NOT NULL DEFAULT '',
  text_ocr_recovered TEXT NOT NULL DEFAULT '');
CREATE TABLE tender_file_text (id INTEGER PRIMARY KEY AUTOINCREMENT,
  file_id INTEGER NOT NULL REFERENCES tender_file(id) ON DELETE CASCADE, page INTEGER NOT NULL,
  text TEXT NOT NULL DEFAULT '', char_count INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX idx_file_text_page ON tender_file_text(file_id, page);
CREATE TABLE parse_result (id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES tender_project(id) ON DELETE CASCADE,
  file_id INTEGER REFERENCES tender_file(id) ON DELETE SET NULL, confirm_status TEXT NOT NULL DEFAULT 'ai',
  updated_at TEXT NOT NULL DEFAULT '');
CREATE TABLE bid_document (id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id INTEGER NOT NULL REFERENCES tender_project(id) ON DELETE CASCADE, content TEXT);
CREATE TABLE company_profile (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, credit_code TEXT NOT NULL DEFAULT '',
  legal_person TEXT NOT NULL DEFAULT '', reg_capital TEXT NOT NULL DEFAULT '', address TEXT NOT NULL DEFAULT '',
  established_at TEXT, business_scope TEXT NOT NULL DEFAULT '', license_image TEXT NOT NULL DEFAULT '',
  extra_json TEXT NOT NULL DEFAULT '', is_default INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL DEFAULT '',
  updated_at TEXT NOT NULL DEFAULT '', uuid TEXT);
CREATE TABLE cert (id INTEGER PRIMARY KEY AUTOINCREMENT,
  company_id INTEGER NOT NULL REFERENCES company_profile(id) ON DELETE CASCADE, name TEXT NOT NULL,
  cert_no TEXT NOT NULL DEFAULT '', issuer TEXT NOT NULL DEFAULT '', issue_date TEXT, expire_date TEXT,
  image_path TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL DEFAULT '', uuid TEXT);
CREATE TABLE staff (id INTEGER PRIMARY KEY AUTOINCREMENT,
  company_id INTEGER NOT NULL REFERENCES company_profile(id) ON DELETE CASCADE, name TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '', id_card_enc TEXT NOT NULL DEFAULT '', social_security TEXT NOT NULL DEFAULT '',
  cert_info TEXT NOT NULL DEFAULT '', contract_info TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL DEFAULT '', uuid TEXT);
CREATE TABLE staff_attachment (id INTEGER PRIMARY KEY AUTOINCREMENT,
  staff_id INTEGER NOT NULL REFERENCES staff(id) ON DELETE CASCADE, kind TEXT NOT NULL DEFAULT '',
  file_path TEXT NOT NULL, created_at TEXT NOT NULL, uuid TEXT);
CREATE TABLE performance (id INTEGER PRIMARY KEY AUTOINCREMENT,
  company_id INTEGER NOT NULL REFERENCES company_profile(id) ON DELETE CASCADE, name TEXT NOT NULL, amount REAL,
  perf_date TEXT, category TEXT NOT NULL DEFAULT '', proof_path TEXT NOT NULL DEFAULT '', remark TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT '', uuid TEXT, amount_unit TEXT NOT NULL DEFAULT 'wan');
CREATE TABLE finance (id INTEGER PRIMARY KEY AUTOINCREMENT,
  company_id INTEGER NOT NULL REFERENCES company_profile(id) ON DELETE CASCADE, year TEXT NOT NULL DEFAULT '',
  report_type TEXT NOT NULL DEFAULT '', file_path TEXT NOT NULL DEFAULT '', summary_json TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT '', uuid TEXT);
CREATE TABLE kb_doc (id INTEGER PRIMARY KEY AUTOINCREMENT, company_id INTEGER);
CREATE TABLE material (id INTEGER PRIMARY KEY AUTOINCREMENT, company_id INTEGER);
CREATE TABLE dict (id INTEGER PRIMARY KEY AUTOINCREMENT, dict_type TEXT NOT NULL, dict_key TEXT NOT NULL,
  dict_value TEXT NOT NULL DEFAULT '', sort_order INTEGER NOT NULL DEFAULT 0, enabled INTEGER NOT NULL DEFAULT 1,
  UNIQUE (dict_type, dict_key));
INSERT OR IGNORE INTO dict(dict_type,dict_key,dict_value,sort_order) VALUES
 ('招标类型','货物','货物',1),('招标类型','工程','工程',2),('招标类型','服务','服务',3),
 ('偏离类型','正偏离','正偏离',1),('偏离类型','无偏离','无偏离',2),('偏离类型','负偏离','负偏离',3),
 ('证书类型','资质','资质',1),('证书类型','体系认证','体系认证',2),('证书类型','荣誉','荣誉',3),
 ('项目阶段','解析','解析',1),('项目阶段','编制','编制',2),('项目阶段','定稿','定稿',3),('项目阶段','已开标','已开标',4);
)sql"));
    return c;
}

}  // namespace tender_test
