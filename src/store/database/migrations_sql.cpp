// The built-in schema migrations. Each version is applied whole in its own
// transaction; statements use IF NOT EXISTS so that tables which already exist stay.
#include "store/database/migrations.hpp"

namespace telka_desktop_lib::store {

Status rewrite_deviation_default(Conn& c);  // migrations.cpp

namespace {

constexpr const char* kInit = R"sql(
-- settings: key/value, sealed values flagged by enc
CREATE TABLE IF NOT EXISTS setting (
    key        TEXT PRIMARY KEY,
    value      TEXT NOT NULL DEFAULT '',
    enc        INTEGER NOT NULL DEFAULT 0,
    updated_at TEXT NOT NULL DEFAULT ''
);
)sql";

constexpr const char* kBusiness = R"sql(
-- tender projects
CREATE TABLE IF NOT EXISTS tender_project (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    code       TEXT NOT NULL DEFAULT '',
    name       TEXT NOT NULL,
    category   TEXT NOT NULL DEFAULT '',
    deadline   TEXT,
    owner      TEXT NOT NULL DEFAULT '',
    stage      TEXT NOT NULL DEFAULT '',
    status     TEXT NOT NULL DEFAULT 'active',
    budget     REAL,
    remark     TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_project_status ON tender_project(status);
CREATE INDEX IF NOT EXISTS idx_project_deadline ON tender_project(deadline);

-- tender files of a project
CREATE TABLE IF NOT EXISTS tender_file (
    id             INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id     INTEGER NOT NULL REFERENCES tender_project(id) ON DELETE CASCADE,
    file_name      TEXT NOT NULL,
    file_path      TEXT NOT NULL DEFAULT '',
    file_size      INTEGER NOT NULL DEFAULT 0,
    file_kind      TEXT NOT NULL DEFAULT 'tender',
    status         TEXT NOT NULL DEFAULT 'uploaded',
    parse_progress INTEGER NOT NULL DEFAULT 0,
    created_at     TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_file_project ON tender_file(project_id);

-- parsed requirement items
CREATE TABLE IF NOT EXISTS parse_result (
    id             INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id     INTEGER NOT NULL REFERENCES tender_project(id) ON DELETE CASCADE,
    file_id        INTEGER REFERENCES tender_file(id) ON DELETE SET NULL,
    category       TEXT NOT NULL,
    title          TEXT NOT NULL DEFAULT '',
    content        TEXT NOT NULL DEFAULT '',
    extra_json     TEXT NOT NULL DEFAULT '',
    source_page    INTEGER,
    confirm_status TEXT NOT NULL DEFAULT 'ai',
    created_at     TEXT NOT NULL DEFAULT '',
    updated_at     TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_parse_project ON parse_result(project_id);
CREATE INDEX IF NOT EXISTS idx_parse_category ON parse_result(project_id, category);

-- bid documents
CREATE TABLE IF NOT EXISTS bid_document (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id   INTEGER NOT NULL REFERENCES tender_project(id) ON DELETE CASCADE,
    doc_type     TEXT NOT NULL DEFAULT 'business',
    outline_json TEXT NOT NULL DEFAULT '',
    content      TEXT NOT NULL DEFAULT '',
    version      INTEGER NOT NULL DEFAULT 1,
    created_at   TEXT NOT NULL DEFAULT '',
    updated_at   TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_bid_project ON bid_document(project_id);

-- deviation table
CREATE TABLE IF NOT EXISTS deviation (
    id             INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id     INTEGER NOT NULL REFERENCES tender_project(id) ON DELETE CASCADE,
    deviation_type TEXT NOT NULL DEFAULT 'business',
    tender_clause  TEXT NOT NULL DEFAULT '',
    bid_response   TEXT NOT NULL DEFAULT '',
    result         TEXT NOT NULL DEFAULT 'none',
    material_page  INTEGER,
    is_star        INTEGER NOT NULL DEFAULT 0,
    created_at     TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_deviation_project ON deviation(project_id);

-- companies and their records
CREATE TABLE IF NOT EXISTS company_profile (
    id             INTEGER PRIMARY KEY AUTOINCREMENT,
    name           TEXT NOT NULL,
    credit_code    TEXT NOT NULL DEFAULT '',
    legal_person   TEXT NOT NULL DEFAULT '',
    reg_capital    TEXT NOT NULL DEFAULT '',
    address        TEXT NOT NULL DEFAULT '',
    established_at TEXT,
    business_scope TEXT NOT NULL DEFAULT '',
    license_image  TEXT NOT NULL DEFAULT '',
    extra_json     TEXT NOT NULL DEFAULT '',
    is_default     INTEGER NOT NULL DEFAULT 0,
    created_at     TEXT NOT NULL DEFAULT '',
    updated_at     TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS cert (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    company_id  INTEGER NOT NULL REFERENCES company_profile(id) ON DELETE CASCADE,
    name        TEXT NOT NULL,
    cert_no     TEXT NOT NULL DEFAULT '',
    issuer      TEXT NOT NULL DEFAULT '',
    issue_date  TEXT,
    expire_date TEXT,
    image_path  TEXT NOT NULL DEFAULT '',
    created_at  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_cert_company ON cert(company_id);
CREATE INDEX IF NOT EXISTS idx_cert_expire ON cert(expire_date);

CREATE TABLE IF NOT EXISTS performance (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    company_id INTEGER NOT NULL REFERENCES company_profile(id) ON DELETE CASCADE,
    name       TEXT NOT NULL,
    amount     REAL,
    perf_date  TEXT,
    category   TEXT NOT NULL DEFAULT '',
    proof_path TEXT NOT NULL DEFAULT '',
    remark     TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_perf_company ON performance(company_id);

CREATE TABLE IF NOT EXISTS staff (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    company_id      INTEGER NOT NULL REFERENCES company_profile(id) ON DELETE CASCADE,
    name            TEXT NOT NULL,
    title           TEXT NOT NULL DEFAULT '',
    id_card_enc     TEXT NOT NULL DEFAULT '',
    social_security TEXT NOT NULL DEFAULT '',
    cert_info       TEXT NOT NULL DEFAULT '',
    contract_info   TEXT NOT NULL DEFAULT '',
    created_at      TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_staff_company ON staff(company_id);

CREATE TABLE IF NOT EXISTS finance (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    company_id   INTEGER NOT NULL REFERENCES company_profile(id) ON DELETE CASCADE,
    year         TEXT NOT NULL DEFAULT '',
    report_type  TEXT NOT NULL DEFAULT '',
    file_path    TEXT NOT NULL DEFAULT '',
    summary_json TEXT NOT NULL DEFAULT '',
    created_at   TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_finance_company ON finance(company_id);

-- material library
CREATE TABLE IF NOT EXISTS material (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    category   TEXT NOT NULL DEFAULT '',
    title      TEXT NOT NULL,
    content    TEXT NOT NULL DEFAULT '',
    file_path  TEXT NOT NULL DEFAULT '',
    tags       TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_material_category ON material(category);

-- knowledge base
CREATE TABLE IF NOT EXISTS kb_doc (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    name        TEXT NOT NULL,
    file_path   TEXT NOT NULL DEFAULT '',
    status      TEXT NOT NULL DEFAULT 'uploaded',
    chunk_count INTEGER NOT NULL DEFAULT 0,
    created_at  TEXT NOT NULL DEFAULT '',
    updated_at  TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS kb_chunk (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    doc_id      INTEGER NOT NULL REFERENCES kb_doc(id) ON DELETE CASCADE,
    seq         INTEGER NOT NULL DEFAULT 0,
    content     TEXT NOT NULL DEFAULT '',
    embedding   BLOB,
    token_count INTEGER NOT NULL DEFAULT 0,
    created_at  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_chunk_doc ON kb_chunk(doc_id);

-- operation log
CREATE TABLE IF NOT EXISTS op_log (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    action      TEXT NOT NULL DEFAULT '',
    target      TEXT NOT NULL DEFAULT '',
    detail_json TEXT NOT NULL DEFAULT '',
    project_id  INTEGER,
    created_at  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_oplog_created ON op_log(created_at);

-- dictionaries
CREATE TABLE IF NOT EXISTS dict (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    dict_type  TEXT NOT NULL,
    dict_key   TEXT NOT NULL,
    dict_value TEXT NOT NULL DEFAULT '',
    sort_order INTEGER NOT NULL DEFAULT 0,
    enabled    INTEGER NOT NULL DEFAULT 1,
    UNIQUE (dict_type, dict_key)
);
)sql";

constexpr const char* kDictSeed = R"sql(
-- default dictionary entries; existing keys (edited or not) are left alone
INSERT OR IGNORE INTO dict(dict_type, dict_key, dict_value, sort_order, enabled) VALUES
    ('招标类型', '货物', '货物', 1, 1),
    ('招标类型', '工程', '工程', 2, 1),
    ('招标类型', '服务', '服务', 3, 1),
    ('偏离类型', '正偏离', '正偏离', 1, 1),
    ('偏离类型', '无偏离', '无偏离', 2, 1),
    ('偏离类型', '负偏离', '负偏离', 3, 1),
    ('证书类型', '资质', '资质', 1, 1),
    ('证书类型', '体系认证', '体系认证', 2, 1),
    ('证书类型', '荣誉', '荣誉', 3, 1),
    ('项目阶段', '解析', '解析', 1, 1),
    ('项目阶段', '编制', '编制', 2, 1),
    ('项目阶段', '定稿', '定稿', 3, 1),
    ('项目阶段', '已开标', '已开标', 4, 1);
)sql";

constexpr const char* kCollabUuid = R"sql(
-- identity across installations for records that travel in packages
ALTER TABLE tender_project ADD COLUMN uuid TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_tender_project_uuid ON tender_project(uuid);
ALTER TABLE tender_file ADD COLUMN uuid TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_tender_file_uuid ON tender_file(uuid);
ALTER TABLE parse_result ADD COLUMN uuid TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_parse_result_uuid ON parse_result(uuid);
ALTER TABLE bid_document ADD COLUMN uuid TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_bid_document_uuid ON bid_document(uuid);
ALTER TABLE deviation ADD COLUMN uuid TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_deviation_uuid ON deviation(uuid);
ALTER TABLE company_profile ADD COLUMN uuid TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_company_profile_uuid ON company_profile(uuid);
ALTER TABLE cert ADD COLUMN uuid TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_cert_uuid ON cert(uuid);
ALTER TABLE performance ADD COLUMN uuid TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_performance_uuid ON performance(uuid);
ALTER TABLE staff ADD COLUMN uuid TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_staff_uuid ON staff(uuid);
ALTER TABLE finance ADD COLUMN uuid TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_finance_uuid ON finance(uuid);
ALTER TABLE material ADD COLUMN uuid TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_material_uuid ON material(uuid);
ALTER TABLE kb_doc ADD COLUMN uuid TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_kb_doc_uuid ON kb_doc(uuid);
ALTER TABLE kb_chunk ADD COLUMN uuid TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_kb_chunk_uuid ON kb_chunk(uuid);
)sql";

constexpr const char* kDeviationPending = R"sql(
-- generated rows nobody answered yet become pending; answered rows stay
UPDATE deviation SET result = 'pending' WHERE result = 'none' AND TRIM(bid_response) = '';
)sql";

constexpr const char* kCoverageMark = R"sql(
-- manual coverage verdicts per scoring item
CREATE TABLE IF NOT EXISTS coverage_mark (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id INTEGER NOT NULL REFERENCES tender_project(id) ON DELETE CASCADE,
    scoring_id INTEGER NOT NULL REFERENCES parse_result(id) ON DELETE CASCADE,
    mark       TEXT NOT NULL DEFAULT '',
    note       TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_coverage_mark_uniq ON coverage_mark(project_id, scoring_id);
)sql";

constexpr const char* kPrecheckMark = R"sql(
-- self-check marks: compliance confirmations, qualification ticks, hand-set scores
CREATE TABLE IF NOT EXISTS precheck_mark (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id INTEGER NOT NULL REFERENCES tender_project(id) ON DELETE CASCADE,
    kind       TEXT NOT NULL,
    ref_key    TEXT NOT NULL,
    scoring_id INTEGER REFERENCES parse_result(id) ON DELETE CASCADE,
    value      TEXT NOT NULL DEFAULT '',
    note       TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_precheck_mark_uniq ON precheck_mark(project_id, kind, ref_key);
)sql";

constexpr const char* kParseEngineering = R"sql(
-- file identity, roles, failure reasons and the extraction cache
ALTER TABLE tender_file ADD COLUMN sha256 TEXT NOT NULL DEFAULT '';
ALTER TABLE tender_file ADD COLUMN file_role TEXT NOT NULL DEFAULT 'main';
ALTER TABLE tender_file ADD COLUMN parse_error TEXT NOT NULL DEFAULT '';
ALTER TABLE tender_file ADD COLUMN text_sha256 TEXT NOT NULL DEFAULT '';
ALTER TABLE tender_file ADD COLUMN text_kind TEXT NOT NULL DEFAULT '';
ALTER TABLE tender_file ADD COLUMN text_page_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tender_file ADD COLUMN text_char_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tender_file ADD COLUMN text_ocr_pages TEXT NOT NULL DEFAULT '';
ALTER TABLE tender_file ADD COLUMN text_extracted_at TEXT NOT NULL DEFAULT '';
CREATE INDEX IF NOT EXISTS idx_file_sha ON tender_file(sha256);

-- extracted text, one row per page
CREATE TABLE IF NOT EXISTS tender_file_text (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    file_id    INTEGER NOT NULL REFERENCES tender_file(id) ON DELETE CASCADE,
    page       INTEGER NOT NULL,
    text       TEXT NOT NULL DEFAULT '',
    char_count INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_file_text_page ON tender_file_text(file_id, page);
)sql";

constexpr const char* kParseEdit = R"sql(
-- where an item came from, its source sentence and re-parse conflicts
ALTER TABLE parse_result ADD COLUMN source TEXT NOT NULL DEFAULT 'ai';
ALTER TABLE parse_result ADD COLUMN source_quote TEXT NOT NULL DEFAULT '';
ALTER TABLE parse_result ADD COLUMN conflict_note TEXT NOT NULL DEFAULT '';
CREATE INDEX IF NOT EXISTS idx_parse_source ON parse_result(project_id, source);
-- Word extraction changed: force a new extraction of those files
UPDATE tender_file SET text_sha256 = '' WHERE text_kind = 'docx';
)sql";

constexpr const char* kLayoutRebuild = R"sql(
-- layout report of the extraction; every cache is rebuilt with the new reader
ALTER TABLE tender_file ADD COLUMN text_layout_json TEXT NOT NULL DEFAULT '';
UPDATE tender_file SET text_sha256 = '' WHERE text_sha256 <> '';
)sql";

constexpr const char* kChunkRules = R"sql(
-- ledgers of the last parse
ALTER TABLE tender_file ADD COLUMN parse_coverage_json TEXT NOT NULL DEFAULT '';
ALTER TABLE tender_file ADD COLUMN section_json TEXT NOT NULL DEFAULT '';
ALTER TABLE tender_file ADD COLUMN facts_json TEXT NOT NULL DEFAULT '';
)sql";

constexpr const char* kOcr = R"sql(
-- pages whose text came from OCR
ALTER TABLE tender_file ADD COLUMN text_ocr_recovered TEXT NOT NULL DEFAULT '';
)sql";

constexpr const char* kKbHybrid = R"sql(
-- vector provenance and heading paths of knowledge chunks
ALTER TABLE kb_chunk ADD COLUMN embed_model TEXT NOT NULL DEFAULT '';
ALTER TABLE kb_chunk ADD COLUMN embed_dim INTEGER NOT NULL DEFAULT 0;
ALTER TABLE kb_chunk ADD COLUMN section_path TEXT NOT NULL DEFAULT '';
UPDATE kb_chunk SET embed_dim = LENGTH(embedding) / 4 WHERE embedding IS NOT NULL;

-- full-text index over the chunks (trigram: Chinese without spaces is searchable)
CREATE VIRTUAL TABLE IF NOT EXISTS kb_chunk_fts USING fts5(
    content, section_path,
    content='kb_chunk', content_rowid='id', tokenize='trigram'
);
CREATE TRIGGER IF NOT EXISTS kb_chunk_fts_ai AFTER INSERT ON kb_chunk BEGIN
    INSERT INTO kb_chunk_fts(rowid, content, section_path) VALUES (new.id, new.content, new.section_path);
END;
CREATE TRIGGER IF NOT EXISTS kb_chunk_fts_ad AFTER DELETE ON kb_chunk BEGIN
    INSERT INTO kb_chunk_fts(kb_chunk_fts, rowid, content, section_path)
    VALUES ('delete', old.id, old.content, old.section_path);
END;
CREATE TRIGGER IF NOT EXISTS kb_chunk_fts_au AFTER UPDATE ON kb_chunk BEGIN
    INSERT INTO kb_chunk_fts(kb_chunk_fts, rowid, content, section_path)
    VALUES ('delete', old.id, old.content, old.section_path);
    INSERT INTO kb_chunk_fts(rowid, content, section_path) VALUES (new.id, new.content, new.section_path);
END;
INSERT INTO kb_chunk_fts(rowid, content, section_path) SELECT id, content, section_path FROM kb_chunk;
)sql";

constexpr const char* kPerfAmountUnit = R"sql(
-- amounts recorded so far are in ten-thousand yuan
ALTER TABLE performance ADD COLUMN amount_unit TEXT NOT NULL DEFAULT 'wan';
)sql";

constexpr const char* kLlmCallLog = R"sql(
-- one row per model call
CREATE TABLE IF NOT EXISTS llm_call_log (
    id                INTEGER PRIMARY KEY AUTOINCREMENT,
    at                TEXT NOT NULL DEFAULT '',
    scene             TEXT NOT NULL DEFAULT '',
    kind              TEXT NOT NULL DEFAULT '',
    model             TEXT NOT NULL DEFAULT '',
    project_id        INTEGER,
    duration_ms       INTEGER NOT NULL DEFAULT 0,
    prompt_tokens     INTEGER NOT NULL DEFAULT 0,
    completion_tokens INTEGER NOT NULL DEFAULT 0,
    total_tokens      INTEGER NOT NULL DEFAULT 0,
    input_chars       INTEGER NOT NULL DEFAULT 0,
    ok                INTEGER NOT NULL DEFAULT 1,
    error             TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_llm_log_at ON llm_call_log(at DESC);
CREATE INDEX IF NOT EXISTS idx_llm_log_project ON llm_call_log(project_id);
)sql";

constexpr const char* kBidAsset = R"sql(
-- images of bid documents, one row per distinct content
CREATE TABLE IF NOT EXISTS bid_asset (
    hash       TEXT PRIMARY KEY,
    mime       TEXT NOT NULL DEFAULT '',
    bytes      BLOB NOT NULL,
    width      INTEGER NOT NULL DEFAULT 0,
    height     INTEGER NOT NULL DEFAULT 0,
    byte_len   INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT ''
);
)sql";

constexpr const char* kBidSnapshot = R"sql(
-- version history of bid document bodies
CREATE TABLE IF NOT EXISTS bid_snapshot (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    document_id INTEGER NOT NULL REFERENCES bid_document(id) ON DELETE CASCADE,
    version     INTEGER NOT NULL,
    content     TEXT NOT NULL DEFAULT '',
    reason      TEXT NOT NULL DEFAULT 'auto',
    created_at  TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_bid_snapshot_doc_ver ON bid_snapshot(document_id, version);
CREATE INDEX IF NOT EXISTS idx_bid_snapshot_doc_created ON bid_snapshot(document_id, created_at);
)sql";

// Applied through rewrite_deviation_default(), which guards the text swap; kept
// here for the record of what the step does.
constexpr const char* kDeviationDefaultPending = R"sql(
-- new deviation rows default to 'pending'; the table is not rebuilt, no row moves
PRAGMA writable_schema = ON;
UPDATE sqlite_master SET sql = replace(sql, 'DEFAULT ''none''', 'DEFAULT ''pending''')
 WHERE type = 'table' AND name = 'deviation' AND instr(sql, 'DEFAULT ''none''') > 0;
PRAGMA writable_schema = RESET;
CREATE TABLE IF NOT EXISTS __w24_schema_bump (x INTEGER);
DROP TABLE IF EXISTS __w24_schema_bump;
)sql";

constexpr const char* kPdfGridTables = R"sql(
-- PDF tables are now rebuilt from ruling lines: re-extract PDF files
UPDATE tender_file SET text_sha256 = '' WHERE text_kind = 'pdf';
)sql";

constexpr const char* kMultiCompany = R"sql(
-- bidder of a project and owner of knowledge documents and materials (NULL = default/shared)
ALTER TABLE tender_project ADD COLUMN company_id INTEGER;
CREATE INDEX IF NOT EXISTS idx_project_company ON tender_project(company_id);
ALTER TABLE kb_doc ADD COLUMN company_id INTEGER;
CREATE INDEX IF NOT EXISTS idx_kbdoc_company ON kb_doc(company_id);
ALTER TABLE material ADD COLUMN company_id INTEGER;
CREATE INDEX IF NOT EXISTS idx_material_company ON material(company_id);
)sql";

constexpr const char* kLongGen = R"sql(
-- long-form generation: the plan of a document and its units
CREATE TABLE IF NOT EXISTS long_gen_plan (
    doc_id         INTEGER PRIMARY KEY REFERENCES bid_document(id) ON DELETE CASCADE,
    total_pages    INTEGER NOT NULL,
    chars_per_page INTEGER NOT NULL,
    outline_json   TEXT NOT NULL,
    updated_at     TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS long_gen_unit (
    doc_id       INTEGER NOT NULL REFERENCES bid_document(id) ON DELETE CASCADE,
    chapter_idx  INTEGER NOT NULL,
    unit_idx     INTEGER NOT NULL,
    unit_key     TEXT NOT NULL,
    label        TEXT NOT NULL,
    target_chars INTEGER NOT NULL,
    status       TEXT NOT NULL DEFAULT 'pending',
    html         TEXT NOT NULL DEFAULT '',
    chars        INTEGER NOT NULL DEFAULT 0,
    attempts     INTEGER NOT NULL DEFAULT 0,
    error        TEXT NOT NULL DEFAULT '',
    updated_at   TEXT NOT NULL,
    PRIMARY KEY (doc_id, chapter_idx, unit_idx)
);
)sql";

constexpr const char* kFolderImport = R"sql(
-- per-project material from folder import: the drawing index
CREATE TABLE IF NOT EXISTS project_material (
    project_id    INTEGER PRIMARY KEY REFERENCES tender_project(id) ON DELETE CASCADE,
    drawing_index TEXT NOT NULL DEFAULT '',
    updated_at    TEXT NOT NULL
);
-- scans attached to a staff member
CREATE TABLE IF NOT EXISTS staff_attachment (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    staff_id   INTEGER NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
    kind       TEXT NOT NULL DEFAULT '',
    file_path  TEXT NOT NULL,
    created_at TEXT NOT NULL,
    uuid       TEXT
);
CREATE INDEX IF NOT EXISTS idx_staff_attachment_staff ON staff_attachment(staff_id);
)sql";

constexpr const char* kPractice = R"sql(
-- practice library: earlier bids split into chapters
CREATE TABLE IF NOT EXISTS practice_doc (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    name         TEXT NOT NULL,
    file_path    TEXT NOT NULL DEFAULT '',
    company_id   INTEGER REFERENCES company_profile(id) ON DELETE CASCADE,
    project_kind TEXT NOT NULL DEFAULT '',
    won          INTEGER NOT NULL DEFAULT 0,
    sensitive    TEXT NOT NULL DEFAULT '[]',
    created_at   TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS practice_section (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    doc_id   INTEGER NOT NULL REFERENCES practice_doc(id) ON DELETE CASCADE,
    ord      INTEGER NOT NULL,
    title    TEXT NOT NULL,
    category TEXT NOT NULL DEFAULT 'other',
    text     TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_practice_section_doc ON practice_section(doc_id, ord);
CREATE INDEX IF NOT EXISTS idx_practice_section_cat ON practice_section(category);
)sql";

constexpr const char* kSnapshotPin = R"sql(
-- named and pinned versions
ALTER TABLE bid_snapshot ADD COLUMN label TEXT NOT NULL DEFAULT '';
ALTER TABLE bid_snapshot ADD COLUMN pinned INTEGER NOT NULL DEFAULT 0;
)sql";

constexpr const char* kDrawingText = R"sql(
-- text read from the project's drawings
ALTER TABLE project_material ADD COLUMN drawing_text TEXT NOT NULL DEFAULT '';
)sql";

constexpr const char* kGarbledPages = R"sql(
-- pages whose text layer is there but cannot be used, beside the pages that need OCR
ALTER TABLE tender_file ADD COLUMN text_garbled_pages TEXT NOT NULL DEFAULT '';
)sql";

constexpr const char* kKbFtsTextOnly = R"sql(
-- the full-text index follows a chunk's text only: filling in a uuid or an
-- embedding left every chunk deleted from the index and added again
DROP TRIGGER IF EXISTS kb_chunk_fts_au;
CREATE TRIGGER IF NOT EXISTS kb_chunk_fts_au AFTER UPDATE OF id, content, section_path ON kb_chunk BEGIN
    INSERT INTO kb_chunk_fts(kb_chunk_fts, rowid, content, section_path)
    VALUES ('delete', old.id, old.content, old.section_path);
    INSERT INTO kb_chunk_fts(rowid, content, section_path) VALUES (new.id, new.content, new.section_path);
END;
)sql";

constexpr const char* kLineWraps = R"sql(
-- per page line, whether it reaches its text block's right margin (a line the PDF's layout broke); a page
-- read before has none and its lines are joined by their text alone, as they were
ALTER TABLE tender_file_text ADD COLUMN wraps TEXT NOT NULL DEFAULT '';
)sql";

}  // namespace

const std::array<Migration, kMigrationCount>& migrations() {
    static const std::array<Migration, kMigrationCount> list = {{
        {1, "init", kInit},
        {2, "business", kBusiness},
        {3, "dict_seed", kDictSeed},
        {4, "collab_uuid", kCollabUuid},
        {5, "deviation_pending", kDeviationPending},
        {6, "coverage_mark", kCoverageMark},
        {7, "precheck_mark", kPrecheckMark},
        {8, "parse_engineering", kParseEngineering},
        {9, "parse_edit", kParseEdit},
        {10, "layout_rebuild", kLayoutRebuild},
        {11, "chunk_rules", kChunkRules},
        {12, "ocr", kOcr},
        {13, "kb_hybrid", kKbHybrid},
        {14, "perf_amount_unit", kPerfAmountUnit},
        {15, "llm_call_log", kLlmCallLog},
        {16, "bid_asset", kBidAsset},
        {17, "bid_snapshot", kBidSnapshot},
        {18, "deviation_default_pending", kDeviationDefaultPending, &rewrite_deviation_default},
        {19, "pdf_grid_tables", kPdfGridTables},
        {20, "multi_company", kMultiCompany},
        {21, "long_gen", kLongGen},
        {22, "folder_import", kFolderImport},
        {23, "practice", kPractice},
        {24, "snapshot_pin", kSnapshotPin},
        {25, "drawing_text", kDrawingText},
        {26, "garbled_pages", kGarbledPages},
        {27, "kb_fts_text_only", kKbFtsTextOnly},
        {28, "line_wraps", kLineWraps},
    }};
    return list;
}

}  // namespace telka_desktop_lib::store
