// A public-procurement tender written the way buyers write them, as a
// LibreOffice document (.fodt) that LibreOffice itself turns into PDF, .docx
// and .doc: a cover with a two-column timetable, a contents page whose
// entries end in a tab or leader dots and a page number, the notice with
// amounts whose unit stands in the label and a date that wraps after its
// year, the instructions with a veto heading that wraps mid-phrase above a
// dozen numbered conditions, a running header 6 pt above each chapter title,
// and a 投标文件格式 chapter holding the forms 附件一 … 附件十.
//
// `tender_corpus_truth()` is what a bid writer reads on it: the key facts and
// the veto conditions, the yardstick of the tests and of the quality bench.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorla_test {

struct TenderCorpus {
    std::filesystem::path fodt, pdf, docx, doc;  // empty when that conversion failed
};

// The document text.
std::string tender_corpus_fodt();

// Writes the .fodt into `dir` and converts it with soffice (a private profile
// under `dir`); paths of what was made. Without soffice every path is empty.
TenderCorpus make_tender_corpus(const std::filesystem::path& dir);

struct CorpusFact {
    std::string key, value;
};

struct CorpusTruth {
    std::vector<CorpusFact> facts;        // key facts as normalised values
    std::vector<std::string> absent;      // values no fact may take (a fee, a unit price, another deadline)
    std::vector<std::string> veto_items;  // a distinctive phrase of each veto condition
    std::vector<std::string> not_veto;    // a phrase of each sentence that is no veto clause
    std::vector<std::string> forms;       // the form headings of the format chapter, in order
};
const CorpusTruth& tender_corpus_truth();

}  // namespace vorla_test
