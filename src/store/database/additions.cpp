// Columns, indexes and triggers that large stores need, added in place at every
// start. Each is created only when missing, so the schema version stays where
// the migrations left it and an older program can still open the file.
#include "store/database/migrations.hpp"

#include <set>
#include <string>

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

// Each index is made only while its table is there: SQLite looks the table up
// before it looks at IF NOT EXISTS, and a table missing from a damaged or
// hand-edited file should fail the commands that read it, not every start.
struct Index {
    const char* table;
    const char* name;
    const char* sql;
};
constexpr Index kIndexes[] = {
    {"bid_document", "idx_bid_project_text",
     "CREATE INDEX IF NOT EXISTS idx_bid_project_text ON bid_document(project_id, has_text)"},
    {"bid_document", "idx_bid_created", "CREATE INDEX IF NOT EXISTS idx_bid_created ON bid_document(created_at)"},
    {"bid_document", "idx_bid_updated", "CREATE INDEX IF NOT EXISTS idx_bid_updated ON bid_document(updated_at)"},
    {"tender_file", "idx_file_path", "CREATE INDEX IF NOT EXISTS idx_file_path ON tender_file(file_path)"},
    {"tender_file", "idx_file_kind_status",
     "CREATE INDEX IF NOT EXISTS idx_file_kind_status ON tender_file(file_kind, status)"},
    {"tender_file", "idx_file_project_status",
     "CREATE INDEX IF NOT EXISTS idx_file_project_status ON tender_file(project_id, status)"},
    {"parse_result", "idx_parse_file", "CREATE INDEX IF NOT EXISTS idx_parse_file ON parse_result(file_id)"},
    {"coverage_mark", "idx_coverage_mark_scoring",
     "CREATE INDEX IF NOT EXISTS idx_coverage_mark_scoring ON coverage_mark(scoring_id)"},
    {"precheck_mark", "idx_precheck_mark_scoring",
     "CREATE INDEX IF NOT EXISTS idx_precheck_mark_scoring ON precheck_mark(scoring_id)"},
    {"practice_doc", "idx_practice_doc_company",
     "CREATE INDEX IF NOT EXISTS idx_practice_doc_company ON practice_doc(company_id)"},
    {"op_log", "idx_oplog_project", "CREATE INDEX IF NOT EXISTS idx_oplog_project ON op_log(project_id, id)"},
    // The dashboard's counts of items to confirm and of starred negative
    // deviations: the columns sit behind long texts, so without these each
    // count walks every row's overflow pages.
    {"parse_result", "idx_parse_confirm", "CREATE INDEX IF NOT EXISTS idx_parse_confirm ON parse_result(confirm_status)"},
    {"deviation", "idx_deviation_star_result",
     "CREATE INDEX IF NOT EXISTS idx_deviation_star_result ON deviation(is_star, result)"},
    // Every start looks for files left "parsing" by a crash: answered from this
    // (normally empty) index instead of a walk over every file.
    {"tender_file", "idx_file_parsing",
     "CREATE INDEX IF NOT EXISTS idx_file_parsing ON tender_file(status) WHERE status='parsing'"},
};
constexpr const char* kTriggers[] = {"trg_bid_has_text_insert", "trg_bid_has_text_update"};

// The schema's tables, indexes and triggers, as "type name".
Result<std::set<std::string>> schema_names(Conn& c) {
    VORLA_TRY(Stmt q, c.prepare("SELECT type || ' ' || name FROM sqlite_master "
                                "WHERE type IN ('table','index','trigger')"));
    std::set<std::string> out;
    for (;;) {
        VORLA_TRY(bool row, q.step());
        if (!row) return out;
        out.insert(q.text_opt(0).value_or(""));
    }
}

bool has(const std::set<std::string>& names, const char* type, const char* name) {
    return names.count(std::string(type) + " " + name) > 0;
}

// Every step below is a no-op by name: the flag, both triggers and each index
// whose table is there. Then the start takes no write lock at all.
bool all_present(const std::set<std::string>& names, bool has_flag) {
    if (!has_flag) return false;
    for (const char* t : kTriggers)
        if (!has(names, "trigger", t)) return false;
    for (const auto& ix : kIndexes)
        if (has(names, "table", ix.table) && !has(names, "index", ix.name)) return false;
    return true;
}

}  // namespace

Status ensure_store_additions(Conn& c) {
    VORLA_TRY(bool has_flag, has_column(c, "bid_document", "has_text"));
    {
        VORLA_TRY(auto names, schema_names(c));
        if (all_present(names, has_flag)) return {};
    }
    VORLA_TRY(Tx tx, Tx::begin(c, "BEGIN IMMEDIATE"));
    // Read again under the write lock: another process starting on the same
    // folder may have added the column since, and adding it twice fails. The
    // column list answers from the schema this connection read before, so a
    // read of the schema table comes first: it finds the schema changed and
    // reads it anew.
    VORLA_CHECK(schema_names(c));
    VORLA_TRY(has_flag, has_column(c, "bid_document", "has_text"));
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
    VORLA_CHECK(c.exec(std::string("CREATE TRIGGER IF NOT EXISTS ") + kTriggers[0] + " AFTER INSERT ON bid_document" +
                       when + body));
    VORLA_CHECK(c.exec(std::string("CREATE TRIGGER IF NOT EXISTS ") + kTriggers[1] +
                       " AFTER UPDATE OF content, has_text ON bid_document" + when + body));
    VORLA_TRY(auto names, schema_names(c));
    for (const auto& ix : kIndexes)
        if (has(names, "table", ix.table)) VORLA_CHECK(c.exec(ix.sql));
    VORLA_CHECK(tx.commit());
    return {};
}

}  // namespace telka_desktop_lib::store
