// A chapter written in the tender's own format: the form of the tender's
// format chapter whose title matches the chapter, rendered as HTML with its
// blanks filled from the project, the company and the deviation records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/bid/outline.hpp"
#include "store/database/sqlite.hpp"
#include "store/deviation/deviation.hpp"
#include "store/formtpl/columns.hpp"
#include "store/formtpl/blanks.hpp"
#include "store/formtpl/fill.hpp"
#include "store/records/tender.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::formtpl {

using FormPart = ResponsePart;

struct ChapterForm {
    std::string title;               // the form's title in the tender
    std::string html;                // the body, without a heading of its own
    bool has_deviation_rows = false; // deviation records were listed into it
    std::vector<FormBlank> blanks;   // every blank seen, filled or left and why
    std::string note;                // the chapter's note made from them
};

// The form's lines as HTML (pure; `records` are the deviation records that
// belong to it, in list order); `blanks`, when given, receives every blank seen.
std::string render_form(const FormContext& ctx, std::string_view title, const std::vector<std::string>& lines,
                        const std::vector<deviation::Deviation>& records, std::vector<FormBlank>* blanks = nullptr);
void render_form_table(std::string& out, const FormContext& ctx, std::string_view title,
                       const std::vector<deviation::Deviation>& records,
                       const std::vector<std::vector<std::string>>& rows);

// The bid's deviation tables brought up to date from the records.
std::string fill_deviation_tables(std::string_view html, const std::vector<deviation::Deviation>& records);

// A bid body as it leaves, with the deviation records of its document type:
// the body's own deviation tables filled, the 偏离说明表 to append after it
// (empty when the body already shows every record), and how many records
// still wait for an answer. The export and its precheck both read this, so
// the check sees exactly what the file will carry.
struct DeviationJoin {
    std::string body;
    std::string table;
    std::uint64_t pending = 0;
};
DeviationJoin join_deviations(std::string_view body, const std::vector<deviation::Deviation>& records);

// The form for a chapter title: the first with the same key, else (the number
// the title keeps from the tender, "一、" "附件1" "格式2：" "A-1", left out) the
// first with the same key, else the first whose key and the chapter's contain
// one another (the shorter one having at least four characters); none for an
// empty key.
const ResponsePart* find_form(const std::vector<ResponsePart>& parts, std::string_view chapter_title);

// The tender's one lot, as a label names it ("标段：KC1", "标段名称：施工二标段", "包号：A包"); empty where
// the tender names none, names two, counts more than one ("共2个标段") or numbers lots apart ("一标段" … "二标段").
std::string stated_lot(const std::vector<clauses::TenderLine>& lines);

// What the project's forms are filled with: the project, the company given,
// the purchaser and agency its parsed tender names (and its name and number
// while the project record has none), the project team's authorised agent. The chapter's form
// adds the tender's one lot where it has a lot's word to fill.
Result<FormContext> form_context(Conn& c, std::int64_t project_id, const tender::TenderProject& project,
                                 std::optional<company::CompanyProfile> company);

// None when the tender has no fillable form for the chapter; errors are those
// of the project, company and deviation lookups. Runs on the caller's
// connection while the caller holds it.
Result<std::optional<ChapterForm>> chapter_form(Conn& c, std::int64_t project_id, std::string_view chapter_title);

}  // namespace telka_desktop_lib::store::formtpl
