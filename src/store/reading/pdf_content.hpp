// A tokenizer for page content streams: operators with their operands, read
// straight from the decoded bytes without building document objects. Every
// count it keeps is capped, so hostile bytes cost time linear in their length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::store::pdf_content {

inline constexpr size_t kMaxOperands = 64;        // kept per operator (the first ones)
inline constexpr size_t kMaxArrayItems = 100000;  // kept per array operand
inline constexpr int kMaxNesting = 64;            // arrays and dictionaries inside operands

struct Operand {
    enum Kind : uint8_t { Number, String, Name, Array, Other };
    Kind kind = Other;
    double num = 0;              // Number: always finite
    std::string text;            // String: its bytes; Name: without the slash, #xx decoded
    std::vector<Operand> items;  // Array: its numbers and strings (deeper arrays left out)
};

class Lexer {
public:
    explicit Lexer(std::string_view data) : d_(data) {}
    // The next operator and its operands; false at the end of the data.
    // Inline images (BI … ID … EI) come back as the operator "BI" with their data skipped.
    bool next(std::string& op, std::vector<Operand>& operands);
    size_t offset() const { return i_; }

private:
    enum class Tok { End, Number, String, Name, ArrOpen, ArrClose, DictOpen, DictClose, Word };
    Tok token(Operand& into, std::string& word);
    void skip_space();
    void read_literal(std::string& out);
    void read_hex(std::string& out);
    void read_name(std::string& out);
    double read_number();
    void read_word(std::string& out);
    void skip_inline_image();
    void skip_dict();
    void read_array(Operand& into, int depth);

    std::string_view d_;
    size_t i_ = 0;
    std::string scratch_;
};

}  // namespace telka_desktop_lib::store::pdf_content
