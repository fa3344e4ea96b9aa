/*
 * Lists the attachments of an OFD document under cleaned names and writes one of them to disk. An
 * entry is known by its position: list_attachment_infos hands out the index and save_attachment
 * builds the list again to find it, so both rely on list_attachments keeping its order. The
 * extension of the cleaned name sets the flags and decides whether a save is allowed.
 */
#include "store/reading/ofd_attach.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "util/utf8.hpp"
#include "json/json_write.hpp"

namespace telka_desktop_lib::store::ofd::attach {

namespace fs = std::filesystem;

namespace {
bool in_list(const std::vector<std::string>& l, const std::string& e) { return std::find(l.begin(), l.end(), e) != l.end(); }
}  // namespace

// Keeps the text after the last slash or backslash, then drops control characters and those
// Windows forbids in file names: "dir/a?b.pdf" becomes "ab.pdf".
std::string display_name(std::string_view raw) {
    auto s = raw.find_last_of("/\\");
    std::string_view tail = util::trim_ws(s == std::string_view::npos ? raw : raw.substr(s + 1));
    std::string out;
    for (size_t i = 0; i < tail.size();) {
        char32_t c = util::utf8_next(tail, i);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        if (c == U'"' || c == U'*' || c == U':' || c == U'<' || c == U'>' || c == U'?' || c == U'|') continue;
        util::utf8_append(out, c);
    }
    // core only tests whether something other than dots is left: "..." gives the fallback name,
    // while ".pdf" comes back with its dot.
    std::string_view core = out;
    while (!core.empty() && core.front() == '.') core.remove_prefix(1);
    while (!core.empty() && core.back() == '.') core.remove_suffix(1);
    if (core.empty()) return "附件";
    return out;
}

std::string name_extension(std::string_view name) {
    if (name.empty() || name == "..") return "";
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return "";
    return util::lower_ascii(name.substr(dot + 1));
}

std::vector<OfdAttachmentInfo> list_attachment_infos(doc::OfdDoc& d) {
    std::vector<OfdAttachmentInfo> out;
    auto list = doc::list_attachments(d);
    for (size_t i = 0; i < list.size(); ++i) {
        OfdAttachmentInfo info;
        info.index = i;
        info.name = display_name(list[i].name);
        info.ext = name_extension(info.name);
        info.isWord = in_list(kWordExtensions, info.ext);
        info.savable = in_list(kSavableExtensions, info.ext);
        out.push_back(std::move(info));
    }
    return out;
}

Result<uint64_t> save_attachment(doc::OfdDoc& d, uint64_t index, const std::string& save_path) {
    auto infos = list_attachment_infos(d);
    if (index >= infos.size()) return err("附件不存在（文件可能已被替换），请刷新后重试");
    const auto& info = infos[index];
    if (!info.savable) return err("附件「" + info.name + "」的类型不在可另存的范围内，为安全起见不另存");
    fs::path target(save_path);
    // Both sides are lower-cased, so an attachment with ext "pdf" may go to "x.PDF" but not to
    // "x.docx".
    if (name_extension(target.filename().string()) != info.ext) {
        return err("另存的扩展名要与附件一致（." + info.ext + "）");
    }
    auto list = doc::list_attachments(d);
    VORLA_TRY(auto bytes, pkg::read_part(d.package, list[index].path));
    if (!bytes) return err("附件「" + info.name + "」在 OFD 包里找不到（清单指向的文件缺失）");
    fs::path tmp = target;
    // "x.pdf" is first written as "x.pdf.part" in the same directory, so the target keeps its old
    // content until the new bytes are complete.
    tmp.replace_extension("." + info.ext + ".part");
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (out) out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
        if (out) out.flush();
        if (!out) {
            // Read before fs::remove can change errno.
            std::string cause = std::strerror(errno);
            std::error_code ec;
            fs::remove(tmp, ec);
            return err("写入附件失败: " + cause);
        }
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        std::error_code ec2;
        fs::remove(tmp, ec2);
        return err("保存附件失败: " + ec.message());
    }
    return static_cast<uint64_t>(bytes->size());
}

VORLA_JSON_DEFINE_WRITE(OfdAttachmentInfo, "OfdAttachmentInfo",
                        json::req("index", &OfdAttachmentInfo::index),
                        json::req("name", &OfdAttachmentInfo::name),
                        json::req("ext", &OfdAttachmentInfo::ext),
                        json::req("isWord", &OfdAttachmentInfo::isWord),
                        json::req("savable", &OfdAttachmentInfo::savable))

}  // namespace telka_desktop_lib::store::ofd::attach
