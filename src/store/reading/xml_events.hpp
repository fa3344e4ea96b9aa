// A forward-only XML event reader for the parts of Office packages. Word's
// readers need the events in document order (paragraph ends matter, not the
// tree) and must keep what came before a break in a damaged part, so this
// reads start tags, end tags and character data one at a time without
// building a tree, and reports the first malformed construct as the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::store::xml {

enum class EventKind { Start, End, Text, Done, Malformed };

class EventReader {
public:
    explicit EventReader(std::string_view doc) : s_(doc) {}

    // The next event. A self-closing element gives Start and then End. After
    // Done or Malformed every further call answers the same.
    EventKind next();

    // Local name (prefix before ':' dropped) of the current Start or End.
    std::string_view local_name() const { return name_; }
    // Current Start's attribute by local name: unescaped and trimmed of white
    // space; empty when absent, empty, or not decodable.
    std::string attr(std::string_view local) const;
    // Current Text's character data, entities decoded.
    const std::string& text() const { return text_; }
    // Bytes consumed so far (for progress and caps).
    size_t offset() const { return i_; }
    size_t depth() const { return stack_.size(); }

private:
    struct RawAttr {
        std::string_view local;
        std::string_view raw;
    };
    EventKind fail() { state_ = EventKind::Malformed; return state_; }
    EventKind read_markup();
    EventKind read_start_tag();
    EventKind read_end_tag();

    std::string_view s_;
    size_t i_ = 0;
    EventKind state_ = EventKind::Start;  // Start = still reading
    bool pending_end_ = false;
    std::string_view name_;
    std::string_view qname_;
    std::vector<RawAttr> attrs_;
    std::vector<std::string_view> stack_;
    std::string text_;
};

// Decodes the five named entities and character references into `out`.
// False when a reference is unknown or malformed.
bool unescape(std::string_view raw, std::string& out);

}  // namespace telka_desktop_lib::store::xml
