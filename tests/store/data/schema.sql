CREATE TABLE _schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at TEXT NOT NULL);
CREATE TABLE setting (
    key        TEXT PRIMARY KEY,
    value      TEXT NOT NULL DEFAULT '',
    enc        INTEGER NOT NULL DEFAULT 0,
    updated_at TEXT NOT NULL DEFAULT ''
);
CREATE TABLE tender_project (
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
, uuid TEXT, company_id INTEGER);
CREATE TABLE sqlite_sequence(name,seq);
CREATE INDEX idx_project_status ON tender_project(status);
CREATE INDEX idx_project_deadline ON tender_project(deadline);
CREATE TABLE tender_file (
    id             INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id     INTEGER NOT NULL REFERENCES tender_project(id) ON DELETE CASCADE,
    file_name      TEXT NOT NULL,
    file_path      TEXT NOT NULL DEFAULT '',
    file_size      INTEGER NOT NULL DEFAULT 0,
    file_kind      TEXT NOT NULL DEFAULT 'tender',
    status         TEXT NOT NULL DEFAULT 'uploaded',
    parse_progress INTEGER NOT NULL DEFAULT 0,
    created_at     TEXT NOT NULL DEFAULT ''
, uuid TEXT, sha256 TEXT NOT NULL DEFAULT '', file_role TEXT NOT NULL DEFAULT 'main', parse_error TEXT NOT NULL DEFAULT '', text_sha256 TEXT NOT NULL DEFAULT '', text_kind TEXT NOT NULL DEFAULT '', text_page_count INTEGER NOT NULL DEFAULT 0, text_char_count INTEGER NOT NULL DEFAULT 0, text_ocr_pages TEXT NOT NULL DEFAULT '', text_extracted_at TEXT NOT NULL DEFAULT '', text_layout_json TEXT NOT NULL DEFAULT '', parse_coverage_json TEXT NOT NULL DEFAULT '', section_json TEXT NOT NULL DEFAULT '', facts_json TEXT NOT NULL DEFAULT '', text_ocr_recovered TEXT NOT NULL DEFAULT '', text_garbled_pages TEXT NOT NULL DEFAULT '');
CREATE INDEX idx_file_project ON tender_file(project_id);
CREATE TABLE parse_result (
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
, uuid TEXT, source TEXT NOT NULL DEFAULT 'ai', source_quote TEXT NOT NULL DEFAULT '', conflict_note TEXT NOT NULL DEFAULT '');
CREATE INDEX idx_parse_project ON parse_result(project_id);
CREATE INDEX idx_parse_category ON parse_result(project_id, category);
CREATE TABLE bid_document (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id   INTEGER NOT NULL REFERENCES tender_project(id) ON DELETE CASCADE,
    doc_type     TEXT NOT NULL DEFAULT 'business',
    outline_json TEXT NOT NULL DEFAULT '',
    content      TEXT NOT NULL DEFAULT '',
    version      INTEGER NOT NULL DEFAULT 1,
    created_at   TEXT NOT NULL DEFAULT '',
    updated_at   TEXT NOT NULL DEFAULT ''
, uuid TEXT, has_text INTEGER NOT NULL DEFAULT 0);
CREATE INDEX idx_bid_project ON bid_document(project_id);
CREATE TABLE deviation (
    id             INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id     INTEGER NOT NULL REFERENCES tender_project(id) ON DELETE CASCADE,
    deviation_type TEXT NOT NULL DEFAULT 'business',
    tender_clause  TEXT NOT NULL DEFAULT '',
    bid_response   TEXT NOT NULL DEFAULT '',
    result         TEXT NOT NULL DEFAULT 'pending',
    material_page  INTEGER,
    is_star        INTEGER NOT NULL DEFAULT 0,
    created_at     TEXT NOT NULL DEFAULT ''
, uuid TEXT);
CREATE INDEX idx_deviation_project ON deviation(project_id);
CREATE TABLE company_profile (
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
, uuid TEXT);
CREATE TABLE cert (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    company_id  INTEGER NOT NULL REFERENCES company_profile(id) ON DELETE CASCADE,
    name        TEXT NOT NULL,
    cert_no     TEXT NOT NULL DEFAULT '',
    issuer      TEXT NOT NULL DEFAULT '',
    issue_date  TEXT,
    expire_date TEXT,
    image_path  TEXT NOT NULL DEFAULT '',
    created_at  TEXT NOT NULL DEFAULT ''
, uuid TEXT);
CREATE INDEX idx_cert_company ON cert(company_id);
CREATE INDEX idx_cert_expire ON cert(expire_date);
CREATE TABLE performance (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    company_id INTEGER NOT NULL REFERENCES company_profile(id) ON DELETE CASCADE,
    name       TEXT NOT NULL,
    amount     REAL,
    perf_date  TEXT,
    category   TEXT NOT NULL DEFAULT '',
    proof_path TEXT NOT NULL DEFAULT '',
    remark     TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT ''
, uuid TEXT, amount_unit TEXT NOT NULL DEFAULT 'wan');
CREATE INDEX idx_perf_company ON performance(company_id);
CREATE TABLE staff (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    company_id      INTEGER NOT NULL REFERENCES company_profile(id) ON DELETE CASCADE,
    name            TEXT NOT NULL,
    title           TEXT NOT NULL DEFAULT '',
    id_card_enc     TEXT NOT NULL DEFAULT '',
    social_security TEXT NOT NULL DEFAULT '',
    cert_info       TEXT NOT NULL DEFAULT '',
    contract_info   TEXT NOT NULL DEFAULT '',
    created_at      TEXT NOT NULL DEFAULT ''
, uuid TEXT);
CREATE INDEX idx_staff_company ON staff(company_id);
CREATE TABLE finance (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    company_id   INTEGER NOT NULL REFERENCES company_profile(id) ON DELETE CASCADE,
    year         TEXT NOT NULL DEFAULT '',
    report_type  TEXT NOT NULL DEFAULT '',
    file_path    TEXT NOT NULL DEFAULT '',
    summary_json TEXT NOT NULL DEFAULT '',
    created_at   TEXT NOT NULL DEFAULT ''
, uuid TEXT);
CREATE INDEX idx_finance_company ON finance(company_id);
CREATE TABLE material (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    category   TEXT NOT NULL DEFAULT '',
    title      TEXT NOT NULL,
    content    TEXT NOT NULL DEFAULT '',
    file_path  TEXT NOT NULL DEFAULT '',
    tags       TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT ''
, uuid TEXT, company_id INTEGER);
CREATE INDEX idx_material_category ON material(category);
CREATE TABLE kb_doc (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    name        TEXT NOT NULL,
    file_path   TEXT NOT NULL DEFAULT '',
    status      TEXT NOT NULL DEFAULT 'uploaded',
    chunk_count INTEGER NOT NULL DEFAULT 0,
    created_at  TEXT NOT NULL DEFAULT '',
    updated_at  TEXT NOT NULL DEFAULT ''
, uuid TEXT, company_id INTEGER);
CREATE TABLE kb_chunk (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    doc_id      INTEGER NOT NULL REFERENCES kb_doc(id) ON DELETE CASCADE,
    seq         INTEGER NOT NULL DEFAULT 0,
    content     TEXT NOT NULL DEFAULT '',
    embedding   BLOB,
    token_count INTEGER NOT NULL DEFAULT 0,
    created_at  TEXT NOT NULL DEFAULT ''
, uuid TEXT, embed_model TEXT NOT NULL DEFAULT '', embed_dim INTEGER NOT NULL DEFAULT 0, section_path TEXT NOT NULL DEFAULT '');
CREATE INDEX idx_chunk_doc ON kb_chunk(doc_id);
CREATE TABLE op_log (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    action      TEXT NOT NULL DEFAULT '',
    target      TEXT NOT NULL DEFAULT '',
    detail_json TEXT NOT NULL DEFAULT '',
    project_id  INTEGER,
    created_at  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX idx_oplog_created ON op_log(created_at);
CREATE TABLE dict (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    dict_type  TEXT NOT NULL,
    dict_key   TEXT NOT NULL,
    dict_value TEXT NOT NULL DEFAULT '',
    sort_order INTEGER NOT NULL DEFAULT 0,
    enabled    INTEGER NOT NULL DEFAULT 1,
    UNIQUE (dict_type, dict_key)
);
CREATE UNIQUE INDEX ux_tender_project_uuid ON tender_project(uuid);
CREATE UNIQUE INDEX ux_tender_file_uuid ON tender_file(uuid);
CREATE UNIQUE INDEX ux_parse_result_uuid ON parse_result(uuid);
CREATE UNIQUE INDEX ux_bid_document_uuid ON bid_document(uuid);
CREATE UNIQUE INDEX ux_deviation_uuid ON deviation(uuid);
CREATE UNIQUE INDEX ux_company_profile_uuid ON company_profile(uuid);
CREATE UNIQUE INDEX ux_cert_uuid ON cert(uuid);
CREATE UNIQUE INDEX ux_performance_uuid ON performance(uuid);
CREATE UNIQUE INDEX ux_staff_uuid ON staff(uuid);
CREATE UNIQUE INDEX ux_finance_uuid ON finance(uuid);
CREATE UNIQUE INDEX ux_material_uuid ON material(uuid);
CREATE UNIQUE INDEX ux_kb_doc_uuid ON kb_doc(uuid);
CREATE UNIQUE INDEX ux_kb_chunk_uuid ON kb_chunk(uuid);
CREATE TABLE coverage_mark (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id INTEGER NOT NULL REFERENCES tender_project(id) ON DELETE CASCADE,
    scoring_id INTEGER NOT NULL REFERENCES parse_result(id) ON DELETE CASCADE,
    mark       TEXT NOT NULL DEFAULT '',
    note       TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX idx_coverage_mark_uniq ON coverage_mark(project_id, scoring_id);
CREATE TABLE precheck_mark (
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
CREATE UNIQUE INDEX idx_precheck_mark_uniq ON precheck_mark(project_id, kind, ref_key);
CREATE INDEX idx_file_sha ON tender_file(sha256);
CREATE TABLE tender_file_text (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    file_id    INTEGER NOT NULL REFERENCES tender_file(id) ON DELETE CASCADE,
    page       INTEGER NOT NULL,
    text       TEXT NOT NULL DEFAULT '',
    char_count INTEGER NOT NULL DEFAULT 0
, wraps TEXT NOT NULL DEFAULT '');
CREATE UNIQUE INDEX idx_file_text_page ON tender_file_text(file_id, page);
CREATE INDEX idx_parse_source ON parse_result(project_id, source);
CREATE VIRTUAL TABLE kb_chunk_fts USING fts5(
    content, section_path,
    content='kb_chunk', content_rowid='id', tokenize='trigram'
)
/* kb_chunk_fts(content,section_path) */;
CREATE TABLE IF NOT EXISTS 'kb_chunk_fts_data'(id INTEGER PRIMARY KEY, block BLOB);
CREATE TABLE IF NOT EXISTS 'kb_chunk_fts_idx'(segid, term, pgno, PRIMARY KEY(segid, term)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS 'kb_chunk_fts_docsize'(id INTEGER PRIMARY KEY, sz BLOB);
CREATE TABLE IF NOT EXISTS 'kb_chunk_fts_config'(k PRIMARY KEY, v) WITHOUT ROWID;
CREATE TRIGGER kb_chunk_fts_ai AFTER INSERT ON kb_chunk BEGIN
    INSERT INTO kb_chunk_fts(rowid, content, section_path) VALUES (new.id, new.content, new.section_path);
END;
CREATE TRIGGER kb_chunk_fts_ad AFTER DELETE ON kb_chunk BEGIN
    INSERT INTO kb_chunk_fts(kb_chunk_fts, rowid, content, section_path)
    VALUES ('delete', old.id, old.content, old.section_path);
END;
CREATE TABLE llm_call_log (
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
CREATE INDEX idx_llm_log_at ON llm_call_log(at DESC);
CREATE INDEX idx_llm_log_project ON llm_call_log(project_id);
CREATE TABLE bid_asset (
    hash       TEXT PRIMARY KEY,
    mime       TEXT NOT NULL DEFAULT '',
    bytes      BLOB NOT NULL,
    width      INTEGER NOT NULL DEFAULT 0,
    height     INTEGER NOT NULL DEFAULT 0,
    byte_len   INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT ''
);
CREATE TABLE bid_snapshot (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    document_id INTEGER NOT NULL REFERENCES bid_document(id) ON DELETE CASCADE,
    version     INTEGER NOT NULL,
    content     TEXT NOT NULL DEFAULT '',
    reason      TEXT NOT NULL DEFAULT 'auto',
    created_at  TEXT NOT NULL DEFAULT ''
, label TEXT NOT NULL DEFAULT '', pinned INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX idx_bid_snapshot_doc_ver ON bid_snapshot(document_id, version);
CREATE INDEX idx_bid_snapshot_doc_created ON bid_snapshot(document_id, created_at);
CREATE INDEX idx_project_company ON tender_project(company_id);
CREATE INDEX idx_kbdoc_company ON kb_doc(company_id);
CREATE INDEX idx_material_company ON material(company_id);
CREATE TABLE long_gen_plan (
    doc_id         INTEGER PRIMARY KEY REFERENCES bid_document(id) ON DELETE CASCADE,
    total_pages    INTEGER NOT NULL,
    chars_per_page INTEGER NOT NULL,
    outline_json   TEXT NOT NULL,
    updated_at     TEXT NOT NULL
);
CREATE TABLE long_gen_unit (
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
CREATE TABLE project_material (
    project_id    INTEGER PRIMARY KEY REFERENCES tender_project(id) ON DELETE CASCADE,
    drawing_index TEXT NOT NULL DEFAULT '',
    updated_at    TEXT NOT NULL
, drawing_text TEXT NOT NULL DEFAULT '');
CREATE TABLE staff_attachment (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    staff_id   INTEGER NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
    kind       TEXT NOT NULL DEFAULT '',
    file_path  TEXT NOT NULL,
    created_at TEXT NOT NULL,
    uuid       TEXT
);
CREATE INDEX idx_staff_attachment_staff ON staff_attachment(staff_id);
CREATE TABLE practice_doc (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    name         TEXT NOT NULL,
    file_path    TEXT NOT NULL DEFAULT '',
    company_id   INTEGER REFERENCES company_profile(id) ON DELETE CASCADE,
    project_kind TEXT NOT NULL DEFAULT '',
    won          INTEGER NOT NULL DEFAULT 0,
    sensitive    TEXT NOT NULL DEFAULT '[]',
    created_at   TEXT NOT NULL
);
CREATE TABLE practice_section (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    doc_id   INTEGER NOT NULL REFERENCES practice_doc(id) ON DELETE CASCADE,
    ord      INTEGER NOT NULL,
    title    TEXT NOT NULL,
    category TEXT NOT NULL DEFAULT 'other',
    text     TEXT NOT NULL
);
CREATE INDEX idx_practice_section_doc ON practice_section(doc_id, ord);
CREATE INDEX idx_practice_section_cat ON practice_section(category);
CREATE TRIGGER kb_chunk_fts_au AFTER UPDATE OF id, content, section_path ON kb_chunk BEGIN
    INSERT INTO kb_chunk_fts(kb_chunk_fts, rowid, content, section_path)
    VALUES ('delete', old.id, old.content, old.section_path);
    INSERT INTO kb_chunk_fts(rowid, content, section_path) VALUES (new.id, new.content, new.section_path);
END;
CREATE TRIGGER trg_bid_has_text_insert AFTER INSERT ON bid_document WHEN NEW.has_text IS NOT (LENGTH(TRIM(COALESCE(NEW.content,'')))>0) BEGIN UPDATE bid_document SET has_text = (LENGTH(TRIM(COALESCE(NEW.content,'')))>0) WHERE id = NEW.id; END;
CREATE TRIGGER trg_bid_has_text_update AFTER UPDATE OF content, has_text ON bid_document WHEN NEW.has_text IS NOT (LENGTH(TRIM(COALESCE(NEW.content,'')))>0) BEGIN UPDATE bid_document SET has_text = (LENGTH(TRIM(COALESCE(NEW.content,'')))>0) WHERE id = NEW.id; END;
CREATE INDEX idx_bid_project_text ON bid_document(project_id, has_text);
CREATE INDEX idx_bid_created ON bid_document(created_at);
CREATE INDEX idx_bid_updated ON bid_document(updated_at);
CREATE INDEX idx_file_path ON tender_file(file_path);
CREATE INDEX idx_file_kind_status ON tender_file(file_kind, status);
CREATE INDEX idx_file_project_status ON tender_file(project_id, status);
CREATE INDEX idx_parse_file ON parse_result(file_id);
CREATE INDEX idx_coverage_mark_scoring ON coverage_mark(scoring_id);
CREATE INDEX idx_precheck_mark_scoring ON precheck_mark(scoring_id);
CREATE INDEX idx_practice_doc_company ON practice_doc(company_id);
CREATE INDEX idx_oplog_project ON op_log(project_id, id);
CREATE INDEX idx_parse_confirm ON parse_result(confirm_status);
CREATE INDEX idx_deviation_star_result ON deviation(is_star, result);
CREATE INDEX idx_file_parsing ON tender_file(status) WHERE status='parsing';
