// Our key to the blanks of the main response forms of the published tenders of
// the shared fixtures (t01–t07 read by hand from their ANSWERS.md, n01–n05 from
// ANSWERS-n.md and the forms themselves): per form, every blank with the text
// that stands before it in the form (or its hint, or its table column) and what
// belongs in it; the places where the form draws no blank; and the project as
// the writer keeps it on record. The tender files are read from the shared
// folder, never copied here.
#pragma once

#include <string>
#include <vector>

namespace vorla_test {

// What a blank asks for: a value of the project, the company or the team, or
// nothing any record holds (a signature, a date, a price, a telephone number).
enum class BlankWant {
    Company,
    CreditCode,
    Address,
    Legal,       // the legal representative's name
    Agent,       // the authorised agent's name
    AgentPost,   // the agent's post
    ProjectName,
    ProjectCode,
    Purchaser,
    Agency,
    Addressee,   // the purchaser or the agency
    NotHeld,
};

struct KeyBlank {
    std::string anchor;  // the text just before the blank (blanks ignored), its hint, or its column's header
    BlankWant want;
    int nth = 1;         // which blank of that anchor in the form
};

struct KeyFormBlanks {
    std::string file;                 // "t05.doc"
    std::string chapter;              // the chapter title that asks for the form
    std::vector<KeyBlank> blanks;
    std::vector<std::string> beyond;  // phrases of what follows the form in the tender (never in its body)
    // Text the filled form shows as written, no blank drawn in it (white space aside):
    // a value the tender wrote, a heading that ends in a colon, a fixed answer.
    // "{company}" stands for the company's name.
    std::vector<std::string> plain = {};
};

// The project as the writer keeps it on record for a tender: its name and
// number, and the purchaser and agency confirmed from the parse.
struct KeyProject {
    std::string name, code, purchaser, agency;
};
KeyProject key_project(const std::string& file);

const std::vector<KeyFormBlanks>& form_blank_key();

// A rendered form's text: tags dropped, cells and paragraphs kept apart by a blank.
std::string form_plain_text(const std::string& html);

}  // namespace vorla_test
