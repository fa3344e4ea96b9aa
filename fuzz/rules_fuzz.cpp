// Fuzz target: the rule layer on a tender's text: the structure read once
// (lines, paragraphs, numbering, the heading tree and the format chapter with
// its forms), from the document and from its stored tender lines, and the rule
// stage over it (sections, veto / ★ clauses, key facts).
// Input: a first line naming the reader ("pdf", "ofd", "docx"; anything else
// is taken as "pdf"), then the pages' texts separated by form feeds, as the
// readers give them (text that is not UTF-8 is no reader's and is skipped).
// The tree must hold together (parents before children, spans inside the
// blocks, forms inside their chapter) and every text be valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "json/json_read.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "store/rules/tender_lines.hpp"
#include "util/utf8.hpp"

namespace tdl = telka_desktop_lib;
namespace structure = tdl::store::structure;
namespace rules = tdl::store::rules;
namespace extract = tdl::store::extract;

namespace {

void text_ok(std::string_view s, const char* what) { VORLA_FUZZ_EXPECT(tdl::util::utf8_valid(s), what); }

extract::ExtractedDoc doc_of(std::string_view in) {
    extract::ExtractedDoc doc;
    size_t nl = in.find('\n');
    std::string_view kind = in.substr(0, nl == std::string_view::npos ? 0 : nl);
    doc.kind = kind == "docx" || kind == "ofd" ? std::string(kind) : std::string("pdf");
    std::string_view body = nl == std::string_view::npos ? in : in.substr(nl + 1);
    uint32_t page = 1;
    for (size_t at = 0; at <= body.size() && doc.pages.size() < 2000; ++page) {
        size_t ff = body.find('\f', at);
        if (ff == std::string_view::npos) ff = body.size();
        std::string text(body.substr(at, ff - at));
        doc.pages.push_back({page, text, tdl::util::utf8_length(text)});
        doc.char_count += doc.pages.back().char_count;
        at = ff + 1;
    }
    doc.page_count = static_cast<uint32_t>(doc.pages.size());
    return doc;
}

void structure_ok(const structure::TenderStructure& st) {
    for (const auto& l : st.lines) text_ok(l.text, "a structure line is not UTF-8");
    size_t prev_end = 0;
    for (size_t b = 0; b < st.blocks.size(); ++b) {
        const auto& bl = st.blocks[b];
        VORLA_FUZZ_EXPECT(bl.first < bl.end && bl.end <= st.lines.size(), "a block outside the lines");
        VORLA_FUZZ_EXPECT(bl.first >= prev_end, "blocks overlap");
        prev_end = bl.end;
        text_ok(bl.text, "a block is not UTF-8");
        VORLA_FUZZ_EXPECT(bl.num.title_at <= bl.text.size(), "a title past its block");
        VORLA_FUZZ_EXPECT(bl.node < static_cast<int>(st.nodes.size()), "a block heads no node");
        VORLA_FUZZ_EXPECT(bl.owner >= 0 && bl.owner < static_cast<int>(st.nodes.size()), "a block of no node");
        text_ok(structure::block_quote(st, b), "a block quote is not UTF-8");
    }
    VORLA_FUZZ_EXPECT(!st.nodes.empty() && st.nodes[0].kind == structure::NodeKind::Root, "no root");
    for (size_t n = 0; n < st.nodes.size(); ++n) {
        const auto& node = st.nodes[n];
        if (n > 0) {
            VORLA_FUZZ_EXPECT(node.parent >= 0 && node.parent < static_cast<int>(n), "a parent after its child");
            VORLA_FUZZ_EXPECT(node.block < st.blocks.size(), "a node's heading outside the blocks");
            VORLA_FUZZ_EXPECT(node.block < node.title_end && node.title_end <= node.end, "a node's spans out of order");
            VORLA_FUZZ_EXPECT(node.end <= st.blocks.size(), "a node past the blocks");
        }
        for (int c : node.children)
            VORLA_FUZZ_EXPECT(c > static_cast<int>(n) && c < static_cast<int>(st.nodes.size()) &&
                                  st.nodes[c].parent == static_cast<int>(n),
                              "a child that is not its parent's");
        text_ok(node.title, "a node title is not UTF-8");
        for (int item : structure::list_items(st, static_cast<int>(n)))
            VORLA_FUZZ_EXPECT(item > 0 && item < static_cast<int>(st.nodes.size()), "a list item of no node");
    }
    if (st.format) {
        const auto& f = *st.format;
        VORLA_FUZZ_EXPECT(f.first <= f.end && f.end <= st.blocks.size(), "the format chapter outside the blocks");
        for (const auto& form : f.forms) {
            VORLA_FUZZ_EXPECT(form.first < form.end && form.first >= f.first && form.end <= f.end,
                              "a form outside its chapter");
            text_ok(form.title, "a form title is not UTF-8");
            text_ok(form.group, "a form group is not UTF-8");
        }
    }
}

void json_ok(const std::string& text, const char* what) {
    VORLA_FUZZ_EXPECT(tdl::ipc::json::parse_document(text).ok(), what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in = vorla_fuzz::as_text(data, size);
    if (!tdl::util::utf8_valid(in)) return 0;
    auto doc = doc_of(in);
    structure_ok(structure::read_structure(doc));
    structure_ok(structure::read_structure(tdl::store::clauses::tender_lines_of(doc)));
    auto stage = rules::run_rule_stage(doc);
    for (const auto& s : stage.sections.sections) text_ok(s.title, "a section title is not UTF-8");
    for (const auto& c : stage.clauses) {
        text_ok(c.text, "a clause is not UTF-8");
        text_ok(c.quote, "a clause quote is not UTF-8");
        text_ok(c.head, "a clause head is not UTF-8");
        VORLA_FUZZ_EXPECT(c.page >= 1 && c.page <= doc.pages.size(), "a clause on no page");
    }
    for (const auto& f : stage.facts.facts) {
        text_ok(f.value, "a fact value is not UTF-8");
        text_ok(f.raw, "a fact's raw text is not UTF-8");
        if (f.anchor) VORLA_FUZZ_EXPECT(*f.anchor >= 1 && *f.anchor <= doc.pages.size(), "a fact on no page");
    }
    json_ok(rules::serialize_key_facts(stage.facts), "the key facts are not JSON");
    json_ok(rules::serialize_section_scan(stage.sections), "the section scan is not JSON");
    return 0;
}
