// Columns, indexes and triggers that large stores need, added in place at every
// start. Each is created only when missing, so the schema version stays where
// the migrations left it and an older program can still open the file.
#include "store/database/migrations.hpp"

namespace telka_desktop_lib::store {

namespace {

// Whether a bid document holds any text, as the project list counts it.
constexpr const char* kHasTextExpr = "(LENGTH(TRIM(COALESCE(NEW.content,'')))>0)";

Result<bool> has_column(Conn& c, const std::string& table, const std::string& column) {
    VORLA_TRY(Stmt info, c.prepare("PRAGMA table_info(" + table + ")"));
    for (;;) {
        VORLA_TRY(bool row, info.step());
        if (!row) return false;
        if (info.text_opt(1).value_or("") == column) return true;
    }
}

}  // namespace

Status ensure_store_additions(Conn& c) {
    VORLA_TRY(bool has_flag, has_column(c, "bid_document", "has_text"));
    VORLA_TRY(Tx tx, Tx::begin(c, "BEGIN IMMEDIATE"));
    if (!has_flag) {
        // The flag sits at the end of the row, behind the text: readers answer
        // from the (project_id, has_text) index and never touch the row.
        VORLA_CHECK(c.exec("ALTER TABLE bid_document ADD COLUMN has_text INTEGER NOT NULL DEFAULT 0;"
                           "UPDATE bid_document SET has_text = 1 WHERE LENGTH(TRIM(content))>0;"));
    }
    const std::string when = std::string(" WHEN NEW.has_text IS NOT ") + kHasTextExpr;
    const std::string body = std::string(" BEGIN UPDATE bid_document SET has_text = ") + kHasTextExpr +
                             " WHERE id = NEW.id; END;";
    // Every save keeps the flag; the row is written again only when the flag changes.
    VORLA_CHECK(c.exec("CREATE TRIGGER IF NOT EXISTS trg_bid_has_text_insert AFTER INSERT ON bid_document" + when +
                       body));
    VORLA_CHECK(c.exec("CREATE TRIGGER IF NOT EXISTS trg_bid_has_text_update AFTER UPDATE OF content, has_text ON "
                       "bid_document" + when + body));
    // Each index is made only while its table is there: SQLite looks the table up
    // before it looks at IF NOT EXISTS, and a table missing from a damaged or
    // hand-edited file should fail the commands that read it, not every start.
    struct Index {
        const char* table;
        const char* sql;
    };
    static constexpr Index kIndexes[] = {
        {"bid_document", "CREATE INDEX IF NOT EXISTS idx_bid_project_text ON bid_document(project_id, has_text)"},
        {"bid_document", "CREATE INDEX IF NOT EXISTS idx_bid_created ON bid_document(created_at)"},
        {"bid_document", "CREATE INDEX IF NOT EXISTS idx_bid_updated ON bid_document(updated_at)"},
        {"tender_file", "CREATE INDEX IF NOT EXISTS idx_file_path ON tender_file(file_path)"},
        {"tender_file", "CREATE INDEX IF NOT EXISTS idx_file_kind_status ON tender_file(file_kind, status)"},
        {"tender_file", "CREATE INDEX IF NOT EXISTS idx_file_project_status ON tender_file(project_id, status)"},
        {"parse_result", "CREATE INDEX IF NOT EXISTS idx_parse_file ON parse_result(file_id)"},
        {"coverage_mark", "CREATE INDEX IF NOT EXISTS idx_coverage_mark_scoring ON coverage_mark(scoring_id)"},
        {"precheck_mark", "CREATE INDEX IF NOT EXISTS idx_precheck_mark_scoring ON precheck_mark(scoring_id)"},
        {"practice_doc", "CREATE INDEX IF NOT EXISTS idx_practice_doc_company ON practice_doc(company_id)"},
        {"op_log", "CREATE INDEX IF NOT EXISTS idx_oplog_project ON op_log(project_id, id)"},
        // The dashboard's counts of items to confirm and of starred negative
        // deviations: the columns sit behind long texts, so without these each
        // count walks every row's overflow pages.
        {"parse_result", "CREATE INDEX IF NOT EXISTS idx_parse_confirm ON parse_result(confirm_status)"},
        {"deviation", "CREATE INDEX IF NOT EXISTS idx_deviation_star_result ON deviation(is_star, result)"},
        // Every start looks for files left "parsing" by a crash: answered from this
        // (normally empty) index instead of a walk over every file.
        {"tender_file", "CREATE INDEX IF NOT EXISTS idx_file_parsing ON tender_file(status) WHERE status='parsing'"},
    };
    VORLA_TRY(Stmt has_table, c.prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1"));
    for (const auto& ix : kIndexes) {
        has_table.reset();
        has_table.bind(1, ix.table);
        VORLA_TRY(bool present, has_table.step());
        if (present) VORLA_CHECK(c.exec(ix.sql));
    }
    VORLA_CHECK(tx.commit());
    return {};
}

}  // namespace telka_desktop_lib::store
