// Where the facts of a bid came from: the source marks that generation and the
// editor leave in a bid's HTML, resolved against the database into the
// appendix table "附录：事实来源对照表". Also the two HTML text helpers the
// exports share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database/sqlite.hpp"

namespace telka_desktop_lib::store::factsrc {

struct FactSourceKind {
    const char* label;
    int order;
};
FactSourceKind source_kind(std::string_view kind);

// &nbsp; &lt; &gt; &quot; &#39; &apos; and last &amp;, each over the result of the one before.
std::string unescape_entities(std::string_view text);

// The value of `name="…"` in a start tag's text, unescaped; nothing when absent.
std::optional<std::string> attr_value(std::string_view tag, std::string_view name);
// The short text (24 characters + "…" at most) that starts at a byte position.
std::string snippet_after(std::string_view html, std::size_t pos);
// Labels of the rows that exist, by id; `table` and `label_sql` are fixed pairs
// of this module, never document text.
std::map<std::int64_t, std::string> labels_by_ids(Conn& c, std::string_view table, std::string_view label_sql,
                                                  const std::vector<std::int64_t>& ids);
// The appendix HTML of one bid document, or the empty text when it has no mark.
std::string build_source_appendix(Conn& c, std::string_view html);

}  // namespace telka_desktop_lib::store::factsrc
