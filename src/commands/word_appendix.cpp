#include "commands/word_appendix.hpp"

#include <vector>

#include "commands/private_conn.hpp"
#include "misc/pathguard.hpp"
#include "store/bid/asset.hpp"
#include "store/bid/bid.hpp"
#include "store/database/lookup.hpp"
#include "store/doclayout/layout.hpp"
#include "store/records/company.hpp"
#include "store/records/factsrc.hpp"
#include "store/word/docx.hpp"
#include "util/atomic_file.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::commands {

std::string selfcheck_appendix_name(std::string_view bid_path) {
    // The path's components: empty and "." segments say nothing about the name.
    struct Part {
        std::string_view text;
        size_t at;
    };
    std::vector<Part> parts;
    for (size_t start = 0; start <= bid_path.size();) {
        size_t end = bid_path.find('/', start);
        if (end == std::string_view::npos) end = bid_path.size();
        std::string_view seg = bid_path.substr(start, end - start);
        if (!seg.empty() && seg != ".") parts.push_back({seg, start});
        start = end + 1;
    }

    std::string stem = "投标文件";
    if (!parts.empty() && parts.back().text != "..") {
        std::string name = util::utf8_lossy(parts.back().text);
        size_t dot = name.rfind('.');
        stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
    }
    std::string file = stem + "（自查附表）.docx";

    if (parts.empty()) return file;  // empty, "/" or "." alone: no parent folder
    std::string_view parent = bid_path.substr(0, parts.back().at);
    while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
    if (parent.empty()) return file;
    std::string out = util::utf8_lossy(parent);
    if (out.back() != '/') out += '/';
    return out + file;
}

namespace {

Result<std::optional<std::string>> write_appendix(store::Conn& c, std::int64_t project_id, const std::string& doc_type,
                                                  const std::string& export_path,
                                                  const std::optional<std::string>& built_table) {
    using none_t = std::optional<std::string>;
    doclayout::DocLayout layout = doclayout::load_layout(c);
    if (layout.factSourceAppendix) return none_t{};
    std::string table;
    if (built_table) {
        table = *built_table;
    } else {
        VORLA_TRY(auto doc, store::bid::get_or_create(c, project_id, doc_type));
        table = store::factsrc::build_source_appendix(c, doc.content);
    }
    if (util::is_blank(table)) return none_t{};
    VORLA_TRY(table, store::asset::inline_html(c, table));
    std::string project_name;
    if (auto n = store::project_name_by_id(c, project_id); n.ok() && *n) project_name = **n;
    VORLA_TRY(auto company, store::company::project_company(c, project_id));
    std::string target = selfcheck_appendix_name(export_path);
    VORLA_CHECK(misc::pathguard::guard_write_target(target, {"docx"}, "自查附表导出"));
    store::word::ExportMeta meta{project_name, "", store::bid::doc_type_label(doc_type) + "·自查附表（不随标书递交）",
                                 company ? company->name : std::string(), false};
    layout.toc = false;
    layout.factSourceAppendix = false;
    VORLA_TRY(auto built, store::word::build_docx(meta, table, std::nullopt, false, layout));
    // A temporary sibling renamed into place: a cut write leaves the earlier
    // appendix as it was.
    if (auto st = util::write_file_atomic(target, built.bytes); !st.ok()) return err("写入自查附表失败: " + st.error());
    return none_t{target};
}

}  // namespace

Result<std::optional<std::string>> export_selfcheck_appendix(const store::AppDb& db, std::int64_t project_id,
                                                             const std::string& doc_type,
                                                             const std::string& export_path,
                                                             const std::optional<std::string>& table) {
    return on_pool_with_private_conn<std::optional<std::string>>(
        db, [&](store::Conn& c) { return write_appendix(c, project_id, doc_type, export_path, table); });
}

}  // namespace telka_desktop_lib::commands
