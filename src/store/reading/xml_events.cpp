#include "store/reading/xml_events.hpp"

#include <cstdint>

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::xml {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Internal: markup that gives no event.
constexpr EventKind kSkip = static_cast<EventKind>(99);

std::string_view local_of(std::string_view q) {
    auto colon = q.find(':');
    return colon == std::string_view::npos ? q : q.substr(colon + 1);
}

}  // namespace

bool unescape(std::string_view raw, std::string& out) {
    out.clear();
    out.reserve(raw.size());
    size_t i = 0;
    while (i < raw.size()) {
        size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(raw.substr(i));
            break;
        }
        out.append(raw.substr(i, amp - i));
        size_t semi = raw.find(';', amp + 1);
        if (semi == std::string_view::npos || semi - amp > 12) return false;
        std::string_view ref = raw.substr(amp + 1, semi - amp - 1);
        if (ref == "lt") out.push_back('<');
        else if (ref == "gt") out.push_back('>');
        else if (ref == "amp") out.push_back('&');
        else if (ref == "quot") out.push_back('"');
        else if (ref == "apos") out.push_back('\'');
        else if (ref.size() >= 2 && ref[0] == '#') {
            uint32_t v = 0;
            bool hex = ref[1] == 'x';
            std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty()) return false;
            for (char c : digits) {
                uint32_t d;
                if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
                else if (hex && c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
                else if (hex && c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
                else return false;
                v = v * (hex ? 16 : 10) + d;
                if (v > 0x10FFFF) return false;
            }
            if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) return false;
            util::utf8_append(out, static_cast<char32_t>(v));
        } else {
            return false;
        }
        i = semi + 1;
    }
    return true;
}

std::string EventReader::attr(std::string_view local) const {
    for (const auto& a : attrs_) {
        if (a.local != local) continue;
        std::string v;
        if (!unescape(a.raw, v)) return {};
        return std::string(util::trim_ws(v));
    }
    return {};
}

EventKind EventReader::next() {
    if (state_ == EventKind::Done || state_ == EventKind::Malformed) return state_;
    if (pending_end_) {
        pending_end_ = false;
        return EventKind::End;
    }
    for (;;) {
        if (i_ >= s_.size()) {
            state_ = EventKind::Done;
            return state_;
        }
        if (s_[i_] != '<') {
            size_t lt = s_.find('<', i_);
            if (lt == std::string_view::npos) lt = s_.size();
            std::string_view raw = s_.substr(i_, lt - i_);
            i_ = lt;
            if (!unescape(raw, text_)) return fail();
            return EventKind::Text;
        }
        // Comments, declarations and the like are stepped over in this loop.
        EventKind k = read_markup();
        if (k != kSkip) return k;
    }
}

EventKind EventReader::read_markup() {
    std::string_view rest = s_.substr(i_);
    auto skip_past = [&](std::string_view end_mark, size_t from) -> bool {
        size_t e = s_.find(end_mark, i_ + from);
        if (e == std::string_view::npos) return false;
        i_ = e + end_mark.size();
        return true;
    };
    if (rest.substr(0, 4) == "<!--") {
        if (!skip_past("-->", 4)) return fail();
        return kSkip;
    }
    if (rest.substr(0, 9) == "<![CDATA[") {
        if (!skip_past("]]>", 9)) return fail();
        return kSkip;
    }
    if (rest.substr(0, 2) == "<?") {
        if (!skip_past("?>", 2)) return fail();
        return kSkip;
    }
    if (rest.substr(0, 2) == "<!") {
        // A declaration; an internal subset in brackets may hold '>'.
        int bracket = 0;
        for (size_t k = i_ + 2; k < s_.size(); ++k) {
            char c = s_[k];
            if (c == '[') ++bracket;
            else if (c == ']') --bracket;
            else if (c == '>' && bracket <= 0) {
                i_ = k + 1;
                return kSkip;
            }
        }
        return fail();
    }
    if (rest.substr(0, 2) == "</") return read_end_tag();
    return read_start_tag();
}

EventKind EventReader::read_start_tag() {
    size_t k = i_ + 1;
    size_t n0 = k;
    while (k < s_.size() && !is_space(s_[k]) && s_[k] != '/' && s_[k] != '>' && s_[k] != '<') ++k;
    if (k == n0 || k >= s_.size() || s_[k] == '<') return fail();
    qname_ = s_.substr(n0, k - n0);
    name_ = local_of(qname_);
    attrs_.clear();
    for (;;) {
        while (k < s_.size() && is_space(s_[k])) ++k;
        if (k >= s_.size()) return fail();
        char c = s_[k];
        if (c == '>') {
            i_ = k + 1;
            stack_.push_back(qname_);
            return EventKind::Start;
        }
        if (c == '/') {
            if (k + 1 >= s_.size() || s_[k + 1] != '>') return fail();
            i_ = k + 2;
            pending_end_ = true;  // the End follows at once; the stack is untouched
            return EventKind::Start;
        }
        size_t a0 = k;
        while (k < s_.size() && !is_space(s_[k]) && s_[k] != '=' && s_[k] != '>' && s_[k] != '/' && s_[k] != '<') ++k;
        if (k == a0 || k >= s_.size()) return fail();
        std::string_view aname = s_.substr(a0, k - a0);
        while (k < s_.size() && is_space(s_[k])) ++k;
        if (k >= s_.size() || s_[k] != '=') return fail();
        ++k;
        while (k < s_.size() && is_space(s_[k])) ++k;
        if (k >= s_.size() || (s_[k] != '"' && s_[k] != '\'')) return fail();
        char q = s_[k];
        size_t v0 = k + 1;
        size_t v1 = s_.find(q, v0);
        if (v1 == std::string_view::npos) return fail();
        std::string_view raw = s_.substr(v0, v1 - v0);
        if (raw.find('<') != std::string_view::npos) return fail();
        attrs_.push_back({local_of(aname), raw});
        k = v1 + 1;
        if (k < s_.size() && !is_space(s_[k]) && s_[k] != '>' && s_[k] != '/') return fail();
    }
}

EventKind EventReader::read_end_tag() {
    size_t k = i_ + 2;
    size_t n0 = k;
    while (k < s_.size() && !is_space(s_[k]) && s_[k] != '>' && s_[k] != '<') ++k;
    std::string_view q = s_.substr(n0, k - n0);
    while (k < s_.size() && is_space(s_[k])) ++k;
    if (q.empty() || k >= s_.size() || s_[k] != '>') return fail();
    if (stack_.empty() || stack_.back() != q) return fail();
    stack_.pop_back();
    i_ = k + 1;
    qname_ = q;
    name_ = local_of(q);
    attrs_.clear();
    return EventKind::End;
}

}  // namespace telka_desktop_lib::store::xml
