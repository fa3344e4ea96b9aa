/*
 * Splits the bytes of a PDF content stream into operators and their operands. next() pulls tokens
 * from token(), gathers operands until a word arrives, and hands both to the caller; arrays,
 * dictionaries and the head of an inline image are read by helpers that call token() themselves.
 * They share the position i_, which only moves forward, so the data is read in one pass. Damaged
 * input raises no error: stray closers are skipped, and an unfinished construct ends with the
 * data.
 */
#include "store/reading/pdf_content.hpp"

#include <cmath>

namespace telka_desktop_lib::store::pdf_content {

namespace {

bool is_space(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool is_delim(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}
// A delimiter ends a token as white space does, so "/F1(a)" splits into a name and a string.
bool is_regular(unsigned char c) { return !is_space(c) && !is_delim(c); }
int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
bool starts_number(unsigned char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

}  // namespace

void Lexer::skip_space() {
    while (i_ < d_.size()) {
        unsigned char c = static_cast<unsigned char>(d_[i_]);
        if (is_space(c)) {
            ++i_;
        } else if (c == '%') {
            while (i_ < d_.size() && d_[i_] != '\n' && d_[i_] != '\r') ++i_;
        } else {
            break;
        }
    }
}

void Lexer::read_literal(std::string& out) {
    out.clear();
    ++i_;  // '('
    // Balanced parentheses belong to the string: "(a(b)c)" gives "a(b)c", since only the closer
    // that brings depth to 0 ends it.
    int depth = 1;
    while (i_ < d_.size()) {
        char c = d_[i_++];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return;
        } else if (c == '\\') {
            if (i_ >= d_.size()) return;
            char e = d_[i_++];
            switch (e) {
                case 'n': out.push_back('\n'); continue;
                case 'r': out.push_back('\r'); continue;
                case 't': out.push_back('\t'); continue;
                case 'b': out.push_back('\b'); continue;
                case 'f': out.push_back('\f'); continue;
                case '\r':
                    // A backslash before a line end joins the lines and adds nothing; CR LF counts
                    // as one line end.
                    if (i_ < d_.size() && d_[i_] == '\n') ++i_;
                    continue;
                case '\n': continue;
                default: break;
            }
            if (e >= '0' && e <= '7') {
                int v = e - '0';
                // Up to three octal digits form a byte: "\101" gives 65, "A". The mask below cuts
                // larger values, so "\777" (511) becomes 255.
                for (int k = 0; k < 2 && i_ < d_.size() && d_[i_] >= '0' && d_[i_] <= '7'; ++k) v = v * 8 + (d_[i_++] - '0');
                out.push_back(static_cast<char>(v & 0xFF));
                continue;
            }
            // Other escapes lose just the backslash. This covers "\(", "\)" and "\\", which thus
            // leave depth alone.
            out.push_back(e);
            continue;
        }
        out.push_back(c);
    }
}

void Lexer::read_hex(std::string& out) {
    out.clear();
    ++i_;  // '<'
    // The first digit of a pair waits in hi; -1 means none is waiting. Bytes that are no hex
    // digits are passed over, even between the two halves of a pair.
    int hi = -1;
    while (i_ < d_.size()) {
        unsigned char c = static_cast<unsigned char>(d_[i_++]);
        if (c == '>') break;
        int v = hex_value(c);
        if (v < 0) continue;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<char>(hi * 16 + v));
            hi = -1;
        }
    }
    // An odd last digit is taken as the high half: "<486>" gives the bytes 0x48 and 0x60.
    if (hi >= 0) out.push_back(static_cast<char>(hi * 16));
}

void Lexer::read_name(std::string& out) {
    out.clear();
    ++i_;  // '/'
    while (i_ < d_.size() && is_regular(static_cast<unsigned char>(d_[i_]))) {
        char c = d_[i_++];
        // "#41" becomes "A". Without two hex digits after it, the "#" stays in the name as it is.
        if (c == '#' && i_ + 1 < d_.size()) {
            int a = hex_value(static_cast<unsigned char>(d_[i_])), b = hex_value(static_cast<unsigned char>(d_[i_ + 1]));
            if (a >= 0 && b >= 0) {
                out.push_back(static_cast<char>(a * 16 + b));
                i_ += 2;
                continue;
            }
        }
        out.push_back(c);
    }
}

// Locale-free and forgiving ("-.5", "+3", "4.", "--2" as 0); always finite.
double Lexer::read_number() {
    size_t start = i_;
    bool neg = false;
    while (i_ < d_.size() && (d_[i_] == '+' || d_[i_] == '-')) {
        if (d_[i_] == '-') neg = !neg;
        ++i_;
    }
    double v = 0, scale = 1;
    bool frac = false, any = false;
    while (i_ < d_.size()) {
        char c = d_[i_];
        if (c >= '0' && c <= '9') {
            any = true;
            if (frac) {
                scale /= 10;
                v += (c - '0') * scale;
            } else if (v < 1e300) {
                v = v * 10 + (c - '0');
            }
        } else if (c == '.' && !frac) {
            frac = true;
        } else {
            break;
        }
        ++i_;
    }
    // Anything glued on ("12abc") belongs to the same token and is dropped.
    while (i_ < d_.size() && is_regular(static_cast<unsigned char>(d_[i_]))) ++i_;
    if (i_ == start) ++i_;
    // A sign or a dot without digits still counts as a number and gives 0, so the operands after
    // it keep their places.
    if (!any || !std::isfinite(v)) return 0;
    return neg ? -v : v;
}

void Lexer::read_word(std::string& out) {
    out.clear();
    while (i_ < d_.size() && is_regular(static_cast<unsigned char>(d_[i_]))) {
        // Just the first 64 bytes are kept, but the word is consumed to its end; otherwise its
        // tail would come back as another token.
        if (out.size() < 64) out.push_back(d_[i_]);
        ++i_;
    }
}

Lexer::Tok Lexer::token(Operand& into, std::string& word) {
    for (;;) {
        skip_space();
        if (i_ >= d_.size()) return Tok::End;
        unsigned char c = static_cast<unsigned char>(d_[i_]);
        switch (c) {
            case '(':
                read_literal(into.text);
                return Tok::String;
            case '<':
                if (i_ + 1 < d_.size() && d_[i_ + 1] == '<') {
                    i_ += 2;
                    return Tok::DictOpen;
                }
                read_hex(into.text);
                return Tok::String;
            case '>':
                if (i_ + 1 < d_.size() && d_[i_ + 1] == '>') {
                    i_ += 2;
                    return Tok::DictClose;
                }
                ++i_;
                continue;  // stray
            case '[': ++i_; return Tok::ArrOpen;
            case ']': ++i_; return Tok::ArrClose;
            case '/':
                read_name(into.text);
                return Tok::Name;
            case ')': case '{': case '}':
                ++i_;
                continue;  // stray
            default: break;
        }
        // Digits, signs and dots are regular bytes too, so this test has to come before read_word,
        // which would accept them as a word.
        if (starts_number(c)) {
            into.num = read_number();
            return Tok::Number;
        }
        read_word(word);
        if (word.empty()) {
            ++i_;
            continue;
        }
        return Tok::Word;
    }
}

// Expects the opening "<<" to be consumed already, hence depth 1. Going through token() instead of
// searching for ">>" keeps a ">>" inside a string from closing the dictionary.
void Lexer::skip_dict() {
    int depth = 1;
    Operand tmp;
    while (depth > 0) {
        switch (token(tmp, scratch_)) {
            case Tok::End: return;
            case Tok::DictOpen: ++depth; break;
            case Tok::DictClose: --depth; break;
            default: break;
        }
    }
}

void Lexer::read_array(Operand& into, int depth) {
    into.kind = Operand::Array;
    into.items.clear();
    Operand item;
    for (;;) {
        // The same item is reused, so without this a number after a string would carry that
        // string's text.
        item.text.clear();
        Tok t = token(item, scratch_);
        switch (t) {
            case Tok::End:
            case Tok::ArrClose:
                return;
            case Tok::Number:
            case Tok::String:
                // Items past the limit are dropped, yet reading goes on to the closing bracket so
                // that the position ends up behind the array.
                if (into.items.size() < kMaxArrayItems) {
                    item.kind = t == Tok::Number ? Operand::Number : Operand::String;
                    into.items.push_back(item);
                }
                break;
            case Tok::ArrOpen: {
                // A nested array is read to its end and left out.
                Operand inner;
                // Recursion stops at kMaxNesting, so deeply nested input can't exhaust the stack;
                // below that the brackets are merely counted. Either way "[1 [2] 3]" yields 1 and
                // 3.
                if (depth < kMaxNesting) {
                    read_array(inner, depth + 1);
                } else {
                    int d = 1;
                    while (d > 0) {
                        Tok u = token(inner, scratch_);
                        if (u == Tok::End) return;
                        if (u == Tok::ArrOpen) ++d;
                        if (u == Tok::ArrClose) --d;
                    }
                }
                break;
            }
            case Tok::DictOpen: skip_dict(); break;
            default: break;  // names, words and stray closers inside arrays carry nothing here
        }
    }
}

void Lexer::skip_inline_image() {
    // The image dictionary runs up to the word ID.
    Operand tmp;
    for (;;) {
        Tok t = token(tmp, scratch_);
        if (t == Tok::End) return;
        if (t == Tok::Word && scratch_ == "ID") break;
    }
    // Exactly one byte is skipped, because the image data may itself begin with a byte that looks
    // like white space.
    if (i_ < d_.size()) ++i_;  // the single white-space byte after ID
    // The data ends at EI standing alone between white space (or the end).
    while (i_ + 1 < d_.size()) {
        // Image data can contain the bytes "EI" by chance, so both neighbours are checked. With
        // empty data, the byte skipped after ID serves as the white space before it.
        if (d_[i_] == 'E' && d_[i_ + 1] == 'I' && (i_ == 0 || is_space(static_cast<unsigned char>(d_[i_ - 1]))) &&
            (i_ + 2 >= d_.size() || is_space(static_cast<unsigned char>(d_[i_ + 2])))) {
            i_ += 2;
            return;
        }
        ++i_;
    }
    // Without an end marker the rest of the data counts as the image, and the following call of
    // next() returns false.
    i_ = d_.size();
}

// For "1 2 m" this returns true with op "m" and the operands 1 and 2. At the end of the data it
// returns false, even when operands without an operator have been gathered.
bool Lexer::next(std::string& op, std::vector<Operand>& operands) {
    operands.clear();
    Operand cur;
    for (;;) {
        cur.text.clear();
        Tok t = token(cur, op);
        switch (t) {
            case Tok::End:
                return false;
            case Tok::Word:
                if (op == "true" || op == "false" || op == "null") {
                    // A default operand holds the place, so the operands after it keep their
                    // index.
                    if (operands.size() < kMaxOperands) operands.push_back(Operand{});
                    continue;
                }
                if (op == "BI") {
                    // The skipper writes its words to scratch_, not op, so op still reads "BI"
                    // afterwards and the whole image reaches the caller as one operator without
                    // operands.
                    skip_inline_image();
                    operands.clear();
                }
                return true;
            case Tok::Number:
                cur.kind = Operand::Number;
                break;
            case Tok::String:
                cur.kind = Operand::String;
                break;
            case Tok::Name:
                cur.kind = Operand::Name;
                break;
            case Tok::ArrOpen:
                read_array(cur, 1);
                break;
            case Tok::DictOpen:
                skip_dict();
                cur.kind = Operand::Other;
                break;
            case Tok::ArrClose:
            case Tok::DictClose:
                continue;
        }
        // Past the limit the first operands are kept and later ones dropped; the operator is still
        // reported.
        if (operands.size() < kMaxOperands) operands.push_back(std::move(cur));
        cur = Operand{};
    }
}

}  // namespace telka_desktop_lib::store::pdf_content
