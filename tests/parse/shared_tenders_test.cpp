// The published tenders of the shared fixtures, read by the product's
// readers, held against our key (tests/support/tender_key.*): what the
// structure and the clause scan get right on them stays right. Every item of
// the key's veto / invalid-bid lists is stored with its head, no denied or
// other-sheet wording is, every quote (a clause's, a key fact's) stands on its page, no Word heading mark
// is left, and the format chapter holds the key's forms.
#include <gtest/gtest.h>

#include <set>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "support/page_doc.hpp"
#include "support/pdf_maker.hpp"
#include "support/tender_key.hpp"

using namespace telka_desktop_lib::store;
using vorla_test::key_compact;

namespace {

// Every item of the key's veto lists kept with its head, and no clause the key
// names as none or the filter would reject.
template <class Key, class Clauses>
void expect_veto_lists(const Key& key, const Clauses& clauses) {
    for (const auto& list : key.veto_lists)
        for (const auto& item : list.items) {
            bool kept = false;
            for (const auto& c : clauses)
                kept = kept || (key_compact(c.text).find(key_compact(list.head)) != std::string::npos &&
                                key_compact(c.text).find(key_compact(item)) != std::string::npos);
            EXPECT_TRUE(kept) << key.file << ": " << list.head << " / " << item;
        }
    for (const auto& c : clauses) {
        for (const auto& no : key.not_veto) EXPECT_EQ(key_compact(c.text).find(key_compact(no)), std::string::npos) << key.file << ": " << c.text;
        EXPECT_TRUE(rules::clause_rejection(c.text).empty()) << key.file << ": " << c.text;
    }
}

}  // namespace

TEST(SharedTenders, VetoListsFormsQuotesAndMarks) {
    auto dir = vorla_test::shared_tenders_dir();
    if (dir.empty()) GTEST_SKIP() << "shared/fixtures/tenders is not there";
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    // Key forms the format chapter does not hold yet, per tender (none now; kept for a tender that joins the key).
    const std::map<std::string, std::set<std::string>> not_yet = {};
    for (const auto& key : vorla_test::tender_keys()) {
        if (!key.readable) continue;
        auto doc = extract::extract_document(dir / key.file);
        ASSERT_TRUE(doc.ok()) << key.file << ": " << doc.error();
        auto tree = structure::read_structure(*doc);
        auto clauses = rules::scan_invalid_clauses(tree);
        expect_veto_lists(key, clauses);
        for (const auto& c : clauses) {
            EXPECT_EQ(c.text.find("# "), std::string::npos) << key.file << ": " << c.text;
            bool verbatim = false;
            for (const auto& p : doc->pages) verbatim = verbatim || (p.page == c.page && p.text.find(c.quote) != std::string::npos);
            EXPECT_TRUE(verbatim) << key.file << " p" << c.page << ": " << c.quote;
        }
        // A key fact's quote stands on its page too: never a table's header and its cell joined.
        for (const auto& f : rules::scan_key_facts(tree, *doc).facts) {
            EXPECT_TRUE(vorla_test::quote_on_page(*doc, f.anchor, f.raw)) << key.file << " " << f.key << ": " << f.raw;
        }
        ASSERT_TRUE(tree.format.has_value()) << key.file;
        std::string forms;
        for (const auto& f : tree.format->forms) forms += key_compact(f.title) + "|";
        auto skip = not_yet.find(key.file);
        for (const auto& f : key.forms) {
            bool known_gap = skip != not_yet.end() && skip->second.count(f.title);
            bool found = forms.find(key_compact(f.title)) != std::string::npos;
            if (!known_gap) EXPECT_TRUE(found) << key.file << ": form " << f.title << "\n" << forms;
        }
    }
}

// The five newer tenders: every item of the key's veto / invalid-bid lists kept with its head (n02's list in a
// data sheet's cell that runs over a page break among them), no sentence the key names as none stored, every
// quote on its page.
TEST(SharedTenders, VetoListsOfTheNewerFive) {
    auto dir = vorla_test::shared_tenders_dir();
    if (dir.empty()) GTEST_SKIP() << "shared/fixtures/tenders is not there";
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    for (const auto& key : vorla_test::newer_tender_keys()) {
        if (!key.readable) continue;
        auto doc = extract::extract_document(dir / key.file);
        ASSERT_TRUE(doc.ok()) << key.file << ": " << doc.error();
        auto clauses = rules::scan_invalid_clauses(*doc);
        expect_veto_lists(key, clauses);
        for (const auto& c : clauses) {
            bool verbatim = false;
            for (const auto& p : doc->pages) verbatim = verbatim || (p.page == c.page && p.text.find(c.quote) != std::string::npos);
            EXPECT_TRUE(verbatim) << key.file << " p" << c.page << ": " << c.quote;
        }
    }
}
