#include "store/backup/schema_check.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/database/migrations.hpp"

namespace telka_desktop_lib::store::backup {

namespace {

// One object of a schema, as sqlite_master lists it, its statement normalised.
struct SchemaObject {
    std::string type, name, table, sql;
};

// Statement text without comments and with each run of white space outside
// quotes made one space, so that the same statements compare equal however
// they were laid out.
std::string normalise_sql(std::string_view sql) {
    std::string out;
    bool space = false;
    auto put = [&](char ch) {
        if (space && !out.empty()) out += ' ';
        space = false;
        out += ch;
    };
    for (size_t i = 0; i < sql.size(); ++i) {
        const char ch = sql[i];
        if (ch == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n') ++i;
            space = true;
            continue;
        }
        if (ch == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 1;
            space = true;
            continue;
        }
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v') {
            space = true;
            continue;
        }
        if (ch == '\'' || ch == '"' || ch == '`' || ch == '[') {
            const char close = ch == '[' ? ']' : ch;
            put(ch);
            for (++i; i < sql.size(); ++i) {
                out += sql[i];
                if (sql[i] != close) continue;
                if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                    out += sql[++i];  // a doubled quote stays inside
                    continue;
                }
                break;
            }
            continue;
        }
        put(ch);
    }
    return out;
}

Result<std::vector<SchemaObject>> schema_objects(Conn& c) {
    VORLA_TRY(Stmt st, c.prepare("SELECT type, name, tbl_name, COALESCE(sql, '') FROM sqlite_master "
                                 "ORDER BY type, name"));
    std::vector<SchemaObject> out;
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) return out;
        out.push_back({st.text_opt(0).value_or(""), st.text_opt(1).value_or(""), st.text_opt(2).value_or(""),
                       normalise_sql(st.text_opt(3).value_or(""))});
    }
}

// SQLite's own objects: its bookkeeping tables in the form SQLite makes them,
// and the indexes it makes for a table's UNIQUE and PRIMARY KEY constraints
// (no statement, named after their table). Any other object is checked,
// whatever its name.
bool is_sqlite_internal(const SchemaObject& o) {
    if (o.type == "table") {
        static const std::pair<const char*, const char*> kOwn[] = {
            {"sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)"},
            {"sqlite_stat1", "CREATE TABLE sqlite_stat1(tbl,idx,stat)"},
            {"sqlite_stat4", "CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)"},
        };
        for (const auto& [name, sql] : kOwn)
            if (o.name == name && o.table == name && o.sql == sql) return true;
        return false;
    }
    if (o.type != "index" || !o.sql.empty()) return false;
    const std::string prefix = "sqlite_autoindex_" + o.table + "_";
    if (o.name.size() <= prefix.size() || o.name.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(o.name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), o.name.end(),
                       [](unsigned char ch) { return std::isdigit(ch) != 0; });
}

bool is_virtual_table(const SchemaObject& o) { return o.sql.rfind("CREATE VIRTUAL TABLE", 0) == 0; }

// A table statement taken apart: what stands before the column list, each
// column's definition by its name, the table constraints and what follows
// the list (WITHOUT ROWID, STRICT).
struct TableShape {
    std::string head, tail;
    std::map<std::string, std::string> columns;
    std::vector<std::string> constraints;
};

std::string trim_copy(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

std::string ascii_lower(std::string s) {
    for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The first word of a definition (a quoted name without its quotes) and
// whether it was quoted.
std::pair<std::string, bool> first_word(std::string_view piece) {
    if (piece.empty()) return {"", false};
    const char open = piece[0];
    if (open == '"' || open == '`' || open == '[' || open == '\'') {
        const char close = open == '[' ? ']' : open;
        size_t end = piece.find(close, 1);
        return {std::string(piece.substr(1, end == std::string_view::npos ? piece.size() - 1 : end - 1)), true};
    }
    size_t end = 0;
    while (end < piece.size() && piece[end] != ' ' && piece[end] != '(') ++end;
    return {std::string(piece.substr(0, end)), false};
}

bool is_table_constraint(std::string_view piece) {
    auto [word, quoted] = first_word(piece);
    if (quoted) return false;
    word = ascii_lower(word);
    return word == "constraint" || word == "primary" || word == "unique" || word == "check" || word == "foreign";
}

// nullopt when the statement is not one column list in parentheses.
std::optional<TableShape> table_shape(const std::string& sql) {
    TableShape shape;
    int depth = 0;
    size_t start = std::string::npos, piece_start = 0;
    bool closed = false;
    std::vector<std::string> pieces;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char ch = sql[i];
        if (ch == '\'' || ch == '"' || ch == '`' || ch == '[') {
            const char close = ch == '[' ? ']' : ch;
            for (++i; i < sql.size(); ++i) {
                if (sql[i] != close) continue;
                if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                    ++i;
                    continue;
                }
                break;
            }
            if (i >= sql.size()) return std::nullopt;
            continue;
        }
        if (closed) continue;
        if (ch == '(') {
            if (depth++ == 0) {
                start = i;
                piece_start = i + 1;
            }
        } else if (ch == ')') {
            if (depth == 0) return std::nullopt;
            if (--depth == 0) {
                pieces.push_back(trim_copy(std::string_view(sql).substr(piece_start, i - piece_start)));
                shape.tail = trim_copy(std::string_view(sql).substr(i + 1));
                closed = true;
            }
        } else if (ch == ',' && depth == 1) {
            pieces.push_back(trim_copy(std::string_view(sql).substr(piece_start, i - piece_start)));
            piece_start = i + 1;
        }
    }
    if (!closed || start == std::string::npos) return std::nullopt;
    shape.head = trim_copy(std::string_view(sql).substr(0, start));
    for (auto& piece : pieces) {
        if (is_table_constraint(piece)) {
            shape.constraints.push_back(piece);
            continue;
        }
        auto [name, quoted] = first_word(piece);
        (void)quoted;
        if (!shape.columns.emplace(ascii_lower(name), piece).second) return std::nullopt;
    }
    std::sort(shape.constraints.begin(), shape.constraints.end());
    return shape;
}

// What this program makes at one schema version: the migrations up to it
// (`base`, all of which a file of that version has) and then the start-up
// additions (`full`, which the file may lack).
struct Expected {
    std::vector<SchemaObject> base, full;
};

Result<Expected> expected_at(int64_t version) {
    Expected e;
    auto c = Conn::open(":memory:");
    if (!c.ok()) return err(c.error());
    VORLA_CHECK(run_migrations(*c, static_cast<int>(version)));
    VORLA_TRY(e.base, schema_objects(*c));
    // Before the tables the additions touch exist, there are none.
    if (ensure_store_additions(*c).ok()) {
        VORLA_TRY(e.full, schema_objects(*c));
    } else {
        e.full = e.base;
    }
    return e;
}

Result<std::shared_ptr<const Expected>> expected_cached(int64_t version) {
    static std::mutex mu;
    static std::map<int64_t, std::shared_ptr<const Expected>> cache;
    std::lock_guard lk(mu);
    if (auto it = cache.find(version); it != cache.end()) return it->second;
    VORLA_TRY(Expected e, expected_at(version));
    auto shared = std::make_shared<const Expected>(std::move(e));
    cache.emplace(version, shared);
    return shared;
}

const char* object_kind(const SchemaObject& o) {
    if (o.type == "trigger") return "触发器";
    if (o.type == "view") return "视图";
    if (o.type == "index") return "索引";
    if (is_virtual_table(o)) return "虚拟表";
    return "表";
}

const SchemaObject* find(const std::vector<SchemaObject>& list, const std::string& type, const std::string& name) {
    for (const auto& o : list)
        if (o.type == type && o.name == name) return &o;
    return nullptr;
}

Status refuse_foreign(const SchemaObject& o) {
    return err(std::string("该备份含有本应用不会建立的数据库对象（") + object_kind(o) + " " + o.name +
               "），可能被改动过，已拒绝恢复");
}

Status refuse_changed(const SchemaObject& o, const std::string& part) {
    return err(std::string("该备份的数据库对象与本应用建立的不一致（") + object_kind(o) + " " + o.name + part +
               "），可能被改动过，已拒绝恢复");
}

// A table of the file against ours: every column the file has must be defined
// as ours is; every column the migrations made must be there.
Status compare_table(const SchemaObject& found, const SchemaObject& mine, const SchemaObject* base) {
    auto f = table_shape(found.sql);
    auto m = table_shape(mine.sql);
    if (!f || !m) return refuse_changed(found, "");
    if (f->head != m->head || f->tail != m->tail) return refuse_changed(found, "");
    if (f->constraints != m->constraints) return refuse_changed(found, " 的表约束");
    for (const auto& [col, def] : f->columns) {
        auto it = m->columns.find(col);
        if (it == m->columns.end()) return refuse_changed(found, " 的列 " + col);
        if (it->second != def) return refuse_changed(found, " 的列 " + col);
    }
    if (base) {
        auto b = table_shape(base->sql);
        if (!b) return refuse_changed(found, "");
        for (const auto& [col, def] : b->columns)
            if (!f->columns.count(col)) return refuse_changed(found, " 缺少列 " + col);
    }
    return {};
}

}  // namespace

Status check_schema_is_ours(Conn& c, int64_t version) {
    auto expected = expected_cached(version);
    if (!expected.ok() || (*expected)->base.empty())
        return err("读备份文件结构失败：无法建立本机的库结构以作比对");
    const Expected& ours = **expected;
    auto found = schema_objects(c);
    if (!found.ok()) return err("读备份文件结构失败：可能已损坏");
    for (const auto& obj : *found) {
        if (is_sqlite_internal(obj)) continue;
        const SchemaObject* mine = find(ours.full, obj.type, obj.name);
        if (!mine) return refuse_foreign(obj);
        if (mine->table != obj.table) return refuse_changed(obj, "");
        if (obj.type == "table" && !is_virtual_table(obj) && !is_virtual_table(*mine)) {
            VORLA_CHECK(compare_table(obj, *mine, find(ours.base, obj.type, obj.name)));
        } else if (mine->sql != obj.sql) {
            return refuse_foreign(obj);
        }
    }
    for (const auto& mine : ours.base) {
        if (is_sqlite_internal(mine) || find(*found, mine.type, mine.name)) continue;
        return err(std::string("该备份缺少本应用的数据库对象（") + object_kind(mine) + " " + mine.name +
                   "），可能被改动过，已拒绝恢复");
    }
    return {};
}

}  // namespace telka_desktop_lib::store::backup
