/*
 * Builds an HTML appendix that lists which sources the marked passages of a document rely on. The
 * document is scanned twice, once for generated passages that carry record ids and once for
 * company passages that carry their own type and label. Ids are gathered by kind, looked up in the
 * database and joined with the company marks into rows, which are then sorted, capped and written
 * as a table. Text is unescaped when read from the document and escaped again when written, so
 * both steps must stay paired.
 */
#include "store/records/factsrc.hpp"

#include <algorithm>
#include <charconv>

#include "store/kb/kb.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::factsrc {

namespace {

// Includes the opening quote, so the value starts right after the match. The company attribute
// below is matched by bare name, with or without a value.
constexpr std::string_view kGenAttr = "data-gen-source=\"";
constexpr std::string_view kCompanyAttr = "data-company-source";
// In bytes. It bounds how far the text after one mark is scanned, even when no closing tag turns
// up.
constexpr std::size_t kSnippetWindow = 1048576;
constexpr std::size_t kMaxRows = 200;

// Kinds that may carry ids. source_kind knows more names, such as "profile", but an id list under
// those is ignored.
const char* const kGenKinds[] = {"scoring", "kb", "perf", "cert", "staff", "finance"};

bool gen_kind(std::string_view k) {
    return std::any_of(std::begin(kGenKinds), std::end(kGenKinds), [&](const char* g) { return k == g; });
}

// Accepts a whole number from 1 up, with blanks around it and one sign: " +12 " gives 12, while
// "0", "-3", "12a" and a number too large for 64 bits give nothing.
std::optional<std::int64_t> read_id(std::string_view s) {
    std::string_view t = util::trim_ws(s);
    if (t.empty()) return std::nullopt;
    std::size_t at = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') negative = t[0] == '-', at = 1;
    std::string_view digits = t.substr(at);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    std::int64_t v = 0;
    // from_chars takes a minus but not a plus, so the text is rebuilt without the plus.
    std::string text = (negative ? "-" : "") + std::string(digits);
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < 1) return std::nullopt;
    return v;
}

struct Row {
    std::string category, detail;
    std::vector<std::string> cites;
    // The sort rank from source_kind; 7 is also the rank of an unknown kind.
    int order = 7;
};

}  // namespace

// The number is the place of the category in the table. Two spellings of performance share one
// entry, and an unknown or empty kind falls to the last one.
FactSourceKind source_kind(std::string_view kind) {
    if (kind == "scoring") return {"招标评分点", 0};
    if (kind == "kb") return {"知识库资料", 1};
    if (kind == "perf" || kind == "performance") return {"企业业绩", 2};
    if (kind == "cert") return {"资质证书", 3};
    if (kind == "staff") return {"人员", 4};
    if (kind == "finance") return {"财务报告", 5};
    if (kind == "profile") return {"企业基本信息", 6};
    return {"企业库", 7};
}

std::string unescape_entities(std::string_view text) {
    std::string s = util::replace_all(text, "&nbsp;", " ");
    s = util::replace_all(s, "&lt;", "<");
    s = util::replace_all(s, "&gt;", ">");
    s = util::replace_all(s, "&quot;", "\"");
    s = util::replace_all(s, "&#39;", "'");
    s = util::replace_all(s, "&apos;", "'");
    // The ampersand must come last: "&amp;lt;" stands for the text "&lt;", and replacing it first
    // would turn that into "<".
    return util::replace_all(s, "&amp;", "&");
}

// Finds the first name=" in the tag, so only double-quoted values are read. An empty value gives
// an empty string, while a missing attribute or closing quote gives nothing.
std::optional<std::string> attr_value(std::string_view tag, std::string_view name) {
    std::string needle = std::string(name) + "=\"";
    std::size_t at = tag.find(needle);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t begin = at + needle.size();
    std::size_t end = tag.find('"', begin);
    if (end == std::string_view::npos) return std::nullopt;
    return unescape_entities(tag.substr(begin, end - begin));
}

// Returns up to 24 characters of visible text from a byte position just behind a tag. Inline tags
// are skipped, so "<b>6</b> 层</p>" gives "6 层", and a listed closing tag ends the passage.
std::string snippet_after(std::string_view html, std::size_t pos) {
    if (pos > html.size()) return {};
    std::string_view window = html.substr(pos, kSnippetWindow);
    static const char* const kStops[] = {"</p",  "</h1", "</h2",    "</h3", "</h4", "</h5",        "</h6",
                                         "</li", "</td", "</th",    "</tr", "</table", "</ul", "</ol",
                                         "</div", "</blockquote", "</span"};
    std::string raw;
    std::size_t i = 0;
    while (util::utf8_length(raw) <= 23) {
        std::size_t lt = window.find('<', i);
        if (lt == std::string_view::npos) {
            raw.append(window.substr(i));
            break;
        }
        // Text before the tag is taken first, so it is kept even when that tag ends the passage.
        raw.append(window.substr(i, lt - i));
        std::size_t gt = window.find('>', lt);
        if (gt == std::string_view::npos) break;
        std::string tag = util::lower_ascii(window.substr(lt, gt - lt));
        // Compared by prefix, since the tag text is cut before '>' and may hold blanks, as in "</p
        // >".
        bool stop = tag.starts_with("</") &&
                    std::any_of(std::begin(kStops), std::end(kStops), [&](const char* s) { return tag.starts_with(s); });
        if (stop) break;
        i = gt + 1;
    }
    std::string text = unescape_entities(raw);
    std::string folded;
    bool pending_space = false;
    for (std::size_t k = 0; k < text.size();) {
        std::size_t at = k;
        char32_t cp = util::utf8_next(text, k);
        if (util::is_white_space(cp)) {
            // A blank is only remembered here and written when a visible character follows. Runs
            // shrink to one space, and blanks at either end vanish: "  a \n b " becomes "a b".
            pending_space = !folded.empty();
            continue;
        }
        if (pending_space) folded += ' ';
        pending_space = false;
        folded.append(text, at, k - at);
    }
    // Lengths count characters, not bytes; a 30-character text keeps its first 24 and gets the
    // ellipsis.
    if (util::utf8_length(folded) <= 24) return folded;
    return util::take_chars(folded, 24) + "…";
}

// Table and label expression go into the SQL as they are, because names cannot be bound; pass
// fixed text from the code only. The ids are bound.
std::map<std::int64_t, std::string> labels_by_ids(Conn& c, std::string_view table, std::string_view label_sql,
                                                  const std::vector<std::int64_t>& ids) {
    std::map<std::int64_t, std::string> out;
    if (ids.empty()) return out;
    std::string sql = "SELECT id, " + std::string(label_sql) + " FROM " + std::string(table) + " WHERE id IN (";
    // One placeholder for each id, so three ids give "?,?,?".
    for (std::size_t i = 0; i < ids.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    auto st = c.prepare(sql);
    if (!st.ok()) return out;
    for (std::size_t i = 0; i < ids.size(); ++i) st->bind(static_cast<int>(i + 1), ids[i]);
    for (;;) {
        auto row = st->step();
        // An error ends the reading like the last row does, and the labels read so far are
        // returned.
        if (!row.ok() || !*row) break;
        auto id = st->i64_opt(0);
        auto label = st->text_opt(1);
        if (!id || !label) continue;
        out.emplace(*id, std::move(*label));
    }
    return out;
}

// Returns an empty string when the document has no usable mark, so the caller can append the
// result without a test.
std::string build_source_appendix(Conn& c, std::string_view html) {
    struct GenMark {
        std::string snippet, value;
    };
    struct CompanyMark {
        std::string snippet, type, label;
    };
    std::vector<GenMark> gen;
    for (std::size_t from = 0;;) {
        std::size_t at = html.find(kGenAttr, from);
        if (at == std::string_view::npos) break;
        std::size_t begin = at + kGenAttr.size();
        std::size_t end = html.find('"', begin);
        if (end == std::string_view::npos) break;
        std::string value = unescape_entities(html.substr(begin, end - begin));
        std::size_t gt = html.find('>', end);
        if (gt == std::string_view::npos) break;
        // The passage starts behind the tag, and the next search resumes there too, so each round
        // moves forward.
        from = gt + 1;
        if (!util::is_blank(value)) gen.push_back({snippet_after(html, from), std::move(value)});
    }
    std::vector<CompanyMark> company;
    for (std::size_t from = 0;;) {
        std::size_t at = html.find(kCompanyAttr, from);
        if (at == std::string_view::npos) break;
        // The attribute is found first and its tag's start is sought backwards, since the type and
        // label attributes may stand on either side of it.
        std::size_t lt = html.rfind('<', at);
        if (lt == std::string_view::npos) {
            // With no '<' before it, the match is plain text; stepping past it keeps the loop from
            // finding it again.
            from = at + kCompanyAttr.size();
            continue;
        }
        std::size_t gt = html.find('>', at);
        if (gt == std::string_view::npos) break;
        std::string_view tag = html.substr(lt, gt - lt + 1);
        CompanyMark m;
        m.type = attr_value(tag, "data-source-type").value_or("");
        m.label = attr_value(tag, "data-source-label").value_or("");
        from = gt + 1;
        m.snippet = snippet_after(html, from);
        // A mark without a label is kept while it has a passage to show, and is listed as
        // unlabelled further down.
        if (!util::is_blank(m.label) || !util::is_blank(m.snippet)) company.push_back(std::move(m));
    }
    if (gen.empty() && company.empty()) return {};

    // Cites holds the passages for each kind and id, while ids holds the distinct ids of each kind
    // for the lookups.
    std::map<std::pair<std::string, std::int64_t>, std::vector<std::string>> cites;
    std::map<std::string, std::vector<std::int64_t>> ids;
    for (const auto& m : gen) {
        // Collected per mark so that a repeated id counts once: "kb:12,15,12;cert:3" gives kb 12
        // and 15 and cert 3, each citing this passage one time.
        std::map<std::string, std::vector<std::int64_t>> mine;
        std::string_view value = m.value;
        for (std::size_t start = 0; start <= value.size();) {
            std::size_t semi = value.find(';', start);
            std::string_view seg = value.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
            // Moved on before the checks below, so that each continue still advances. One past the
            // end stops the loop after the last segment.
            start = semi == std::string_view::npos ? value.size() + 1 : semi + 1;
            std::size_t colon = seg.find(':');
            if (colon == std::string_view::npos) continue;
            std::string kind(util::trim_ws(seg.substr(0, colon)));
            if (!gen_kind(kind)) continue;
            auto& list = mine[kind];
            std::string_view rest = seg.substr(colon + 1);
            for (std::size_t p = 0; p <= rest.size();) {
                std::size_t comma = rest.find(',', p);
                auto id = read_id(rest.substr(p, comma == std::string_view::npos ? std::string_view::npos : comma - p));
                p = comma == std::string_view::npos ? rest.size() + 1 : comma + 1;
                if (id && std::find(list.begin(), list.end(), *id) == list.end()) list.push_back(*id);
            }
        }
        for (const auto& [kind, list] : mine)
            for (std::int64_t id : list) {
                cites[{kind, id}].push_back(m.snippet);
                auto& known = ids[kind];
                if (std::find(known.begin(), known.end(), id) == known.end()) known.push_back(id);
            }
    }

    std::map<std::string, std::map<std::int64_t, std::string>> labels;
    // Knowledge base labels come from the kb module's own lookup; the other kinds each read one
    // table. If that lookup fails, the labels simply stay absent.
    if (auto it = ids.find("kb"); it != ids.end()) {
        if (auto chunks = kb::chunks_by_ids(c, it->second); chunks.ok())
            for (const auto& k : *chunks) labels["kb"][k.chunk_id] = k.label;
    }
    struct Lookup {
        const char* kind;
        const char* table;
        const char* label;
    };
    static const Lookup kLookups[] = {{"scoring", "parse_result", "title"},
                                      {"perf", "performance", "name"},
                                      {"cert", "cert", "name"},
                                      {"staff", "staff", "name || '（' || title || '）'"},
                                      {"finance", "finance", "year || ' ' || report_type"}};
    for (const auto& l : kLookups)
        if (auto it = ids.find(l.kind); it != ids.end()) labels[l.kind] = labels_by_ids(c, l.table, l.label, it->second);

    std::vector<Row> rows;
    for (const auto& [key, list] : cites) {
        auto kind = source_kind(key.first);
        Row r{kind.label, "", list, kind.order};
        auto& found = labels[key.first];
        auto it = found.find(key.second);
        // An id without a label still gets its row, shown by number as "#12" with a note, so the
        // citation is not lost.
        r.detail = it != found.end() ? it->second : "#" + std::to_string(key.second) + "（该条资料已从库中删除）";
        rows.push_back(std::move(r));
    }
    // Company marks with the same type and label share one row that collects all their passages.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> groups;
    for (const auto& m : company) groups[{m.type, m.label}].push_back(m.snippet);
    for (const auto& [key, list] : groups) {
        auto kind = source_kind(key.first);
        rows.push_back({kind.label, key.second.empty() ? "（未标注来源）" : key.second, list, kind.order});
    }
    // Sorts by category rank, then by detail text. Being stable, it keeps rows built from ids
    // ahead of company rows when both are equal.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.order != b.order) return a.order < b.order;
        return a.detail < b.detail;
    });
    // Taken before the cut, because the closing note reports the full number.
    std::size_t total = rows.size();
    if (rows.size() > kMaxRows) rows.resize(kMaxRows);

    std::string out =
        "<h2>附录：事实来源对照表</h2><table><tr><th>序号</th><th>来源类别</th><th>来源明细</th><th>正文引用处</th></tr>";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        std::string cell;
        // Shows three passages at most. With five, the line after them gives 5, the whole count
        // and not the remainder. The <br> is added outside the escaping so that it stays a tag.
        for (std::size_t k = 0; k < r.cites.size() && k < 3; ++k) cell += (k ? "<br>" : "") + util::escape_text(r.cites[k]);
        if (r.cites.size() > 3) cell += "<br>等 " + std::to_string(r.cites.size()) + " 处";
        out += "<tr><td>" + std::to_string(i + 1) + "</td><td>" + util::escape_text(r.category) + "</td><td>" +
               util::escape_text(r.detail) + "</td><td>" + cell + "</td></tr>";
    }
    out += "</table><p>本表列明正文所引事实信息的出处，供核对与澄清答疑时查阅。</p>";
    // With 250 rows the table ends at 200 and this note names both numbers.
    if (total > kMaxRows)
        out += "<p>来源条目共 " + std::to_string(total) + " 条，本表仅列前 " + std::to_string(kMaxRows) + " 条。</p>";
    return out;
}

}  // namespace telka_desktop_lib::store::factsrc
