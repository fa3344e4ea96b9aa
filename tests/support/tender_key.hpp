// Our key to the published tenders in shared/fixtures/tenders (read by
// hand from their ANSWERS.md and ANSWERS-n.md): per tender, the veto / invalid-bid lists with a
// phrase of each item, the sentences that look like veto wording and are none,
// the response forms of the format chapter and the running header. The tender
// files themselves are read from the shared folder, never copied here. Tests
// and the quality bench grade the structure, the clause scan and the outline
// against it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorla_test {

struct KeyList {
    std::string head;                // a phrase of the list's head (found in each item's stored text)
    std::vector<std::string> items;  // a phrase of each item, in order
};

struct KeyForm {
    std::string title;  // a phrase of the form's name; alternatives parted by "|"
    bool price = false; // a price form (开标一览表, 报价表, 报价明细表)
};

struct TenderKey {
    std::string file;                     // "t01.pdf"
    bool readable = true;                 // false: the text layer is unusable (OCR needed)
    std::vector<KeyList> veto_lists;
    std::vector<std::string> not_veto;    // phrases of sentences that are no veto of a bid
    std::vector<KeyForm> forms;
    std::string header;                   // the running header text (blanks ignored), "" when none
    std::size_t star_lines = 0;           // lines with ★ or ▲ in the text
    std::string attachments;              // a folder beside the file with the package's other files, "" when none
};

// The seven tenders t01–t07.
const std::vector<TenderKey>& tender_keys();
// The five newer tenders n01–n05 (tender_key_n.cpp).
const std::vector<TenderKey>& newer_tender_keys();
// All twelve, t01–t07 first.
const std::vector<TenderKey>& all_tender_keys();

// Whether an outline entry names the form (any of its alternatives), blanks ignored.
bool names_form(const std::string& entry, const KeyForm& form);

// The folder of the shared tenders, empty when it is not there.
std::filesystem::path shared_tenders_dir();

// The text without white space, for matching the key's phrases.
std::string key_compact(const std::string& s);

}  // namespace vorla_test
