#include "store/formtpl/fill.hpp"

#include "store/formtpl/blanks.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::formtpl {

std::optional<std::string> field_value(const FormContext& ctx, std::string_view label) {
    return FormFiller(ctx).label_value(label);
}

std::string label_of(std::string_view segment) {
    std::string_view s = segment;
    for (;;) {
        if (s.ends_with(":")) s.remove_suffix(1);
        else if (s.ends_with("：")) s.remove_suffix(std::string_view("：").size());
        else break;
    }
    size_t cut = 0;
    for (std::string_view p : {"，", "。", "；"}) {
        size_t at = s.rfind(p);
        if (at != std::string_view::npos) cut = std::max(cut, at + p.size());
    }
    s.remove_prefix(cut);
    size_t open = std::string_view::npos, close = std::string_view::npos;
    for (std::string_view p : {"（", "("}) {
        size_t at = s.rfind(p);
        if (at != std::string_view::npos && (open == std::string_view::npos || at > open)) open = at;
    }
    for (std::string_view p : {"）", ")"}) {
        size_t at = s.rfind(p);
        if (at != std::string_view::npos && (close == std::string_view::npos || at > close)) close = at;
    }
    if (open != std::string_view::npos && (close == std::string_view::npos || open > close))
        s.remove_prefix(open + (s.compare(open, 1, "(") == 0 ? 1 : std::string_view("（").size()));
    return std::string(s);
}

std::string fill_line(const FormContext& ctx, std::string_view line) { return FormFiller(ctx).line(line); }

std::string fill_table_row(const FormContext& ctx, const std::vector<std::string>& cells) {
    return FormFiller(ctx).table_row(cells);
}

std::string form_cell_html(std::string_view text) {
    std::string html = "<td>" + util::escape_text(text);
    if (util::contains(text, "粘贴处") || util::contains(text, "放置处")) html += "<br><br><br><br><br><br><br><br>";
    return html + "</td>";
}

}  // namespace telka_desktop_lib::store::formtpl
