// The blanks of a tender form: where they are and what each one asks for.
//
// A form line is text, drawn blanks (runs of underscores, wide spaces) and
// bracketed notes. A blank takes its meaning from its hint ("（投标人名称）",
// "（姓名）", "(授权代表姓名、职务)"), from the label before it ("地址：",
// "（项目编号：____）", "致：____"), or from the words around it ("根据贵方为____项目的",
// "____（姓名）系____的法定代表人", "授权____为我方代理人"). It is filled from the
// project (name, number, purchaser or agency), the bidding company (name,
// credit code, legal representative, address) and the project team (the
// authorised agent); a filled value replaces the drawn blank, underscores
// included. Every blank seen is recorded with what was written or why it was
// left, and the chapter's note is made from that record.
//
//   FormFiller f(ctx, "法定代表人授权委托书");
//   for (line : form lines) html += f.line(line);   // or f.table(rows)
//   std::string note = chapter_note("法定代表人授权委托书", f.blanks(), ctx);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/formtpl/fill.hpp"

namespace telka_desktop_lib::store::formtpl {

enum class BlankMeaning : std::uint8_t {
    Other,          // no value of ours (telephone, bank account, …)
    CompanyName,
    CreditCode,
    Address,
    LegalRep,       // the legal representative's name
    LegalPost,      // the legal representative's post
    Agent,          // the authorised agent's name
    AgentPost,
    AgentId,        // the agent's identity card number
    PersonDetail,   // sex, age, identity number of the legal representative
    ProjectName,
    ProjectCode,
    Purchaser,
    Agency,
    Addressee,      // a letter to either party ("采购人或采购代理机构"): the purchaser, else the agency
    Signature,      // a signature or seal
    Date,
    Price,          // an amount the bidder quotes
    OtherParty,     // a detail of another party (a subcontractor's address, a maker's legal representative)
    ProjectLeader,  // the project team's designated 项目负责人 / 项目经理
};

enum class BlankOutcome : std::uint8_t {
    Filled,
    Placeholder,   // the company record lacks it: "（请在企业信息库维护）" written
    Bidder,        // signature, seal, date or amount: the bidder's own
    NotHeld,       // no record holds it
    NoAgent,       // the project team names no authorised agent
    AgentIsLegal,  // the team's agent is the legal representative himself
    Sealed,        // an identity number: kept sealed in the staff records
    NoFact,        // the project and its parsed tender do not state it
    OtherParty,    // another party's detail: that party fills it
};

struct FormBlank {
    std::string before;  // the form's text before it on its line (blanks left out); a table column's header
    std::string hint;    // the bracketed hint naming it, "" when none
    std::string label;   // what the chapter's note calls it
    BlankMeaning meaning = BlankMeaning::Other;
    BlankOutcome outcome = BlankOutcome::NotHeld;
    std::string value;   // what was written in it; "" when left
};

// The meaning of a hint's words ("投标人名称", "授权代表姓名、职务"), in order;
// empty when the words are no fill hint ("盖章", "大写").
std::vector<BlankMeaning> hint_meanings(std::string_view hint);
// The meaning of a label ("投标人名称（盖章）", "地    址", "致"); people's posts
// and a bare "姓名" are decided by the form, so they are Other here.
BlankMeaning label_meaning(std::string_view label);

// The blanks a line draws: runs of underscores ("____"), placeholders ("×××",
// "XXX", "…………", "〇〇〇", "□□□", "【机构名称】"), empty brackets
// ("（      ）") and hints that stand for their blank ("【投标人名称】",
// "（姓名）"); white space after a colon is not counted here.
std::size_t drawn_blanks(std::string_view line);

class FormFiller {
public:
    explicit FormFiller(const FormContext& ctx, std::string_view form_title = {});

    // One line of the form, filled (plain text).
    std::string line(std::string_view text);
    // One table row as HTML ("<tr>…</tr>"), its cells filled.
    std::string table_row(const std::vector<std::string>& cells);
    // A table's rows as HTML rows: a first row of column headers fills its
    // first data row's empty cells under the columns it names (供应商地址,
    // 统一社会信用代码).
    std::string table_rows(const std::vector<std::vector<std::string>>& rows);

    const std::vector<FormBlank>& blanks() const { return blanks_; }
    // The value a label asks for, when the records hold it (or the company's placeholder).
    std::optional<std::string> label_value(std::string_view label) const;

private:
    struct Resolved {
        std::string value;
        BlankOutcome outcome;
        BlankMeaning meaning;
    };
    Resolved resolve(BlankMeaning m) const;
    std::string cell(std::string_view text);  // one table cell: a line of its own
    std::string table_rows_filled(const std::vector<std::vector<std::string>>& rows);
    void record(std::string before, std::string hint, std::string label, const Resolved& r);
    // The kind of form a title names: the head's certificate, a delegation.
    void take_kind(std::string_view title);
    // A label of the head's certificate asking his name: 姓名, or the post it certifies ("院长姓名").
    bool asks_certified_head(std::string_view key) const {
        if (!legal_certificate_) return false;
        if (key == "姓名") return true;
        if (form_head_.empty() || !key.starts_with(form_head_)) return false;
        const std::string_view rest = key.substr(form_head_.size());
        return rest.empty() || rest == "姓名";
    }
    // A record of past work asks in its table's cells for those projects' names
    // and numbers, not this one's.
    BlankMeaning past_work_cell(BlankMeaning m) const {
        return past_work_form_ && (m == BlankMeaning::ProjectName || m == BlankMeaning::ProjectCode) ? BlankMeaning::Other : m;
    }

    const FormContext& ctx_;
    bool legal_certificate_ = false;  // the form certifies the legal representative (the bidder's head)
    std::string_view form_head_;      // the post it certifies him by ("院长" in "院长身份证明"); "" for none
    bool in_cell_ = false;            // a table cell is being filled: no line of it heads a form
    bool other_party_form_ = false;   // the form is another party's (拟分包项目情况表, 制造商授权书)
    bool delegation_form_ = false;    // the form delegates (授权委托书): its 委托单位 is the bidder
    bool past_work_form_ = false;     // the form records past work (业绩, 简历): its 项目负责人 are of other projects
    bool other_party_table_ = false;  // the table being filled names another party
    bool other_block_ = false;        // the lines above began another party's signature block
    BlankMeaning table_person_ = BlankMeaning::Other;  // the person a row of the table being filled named
    std::vector<BlankMeaning> persons_above_, persons_here_;
    std::string carry_;  // the end of the line before when the page wrapped it in mid-sentence
    bool label_at_end_ = false;  // the line before ended with a label, its blank written there
    std::vector<FormBlank> blanks_;

    friend struct LineFill;
};

// The chapter's note: what was filled, which blanks were left and why.
std::string chapter_note(std::string_view form_title, const std::vector<FormBlank>& blanks, const FormContext& ctx);

}  // namespace telka_desktop_lib::store::formtpl
