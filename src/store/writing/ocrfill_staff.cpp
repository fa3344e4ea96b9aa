/*
 * Parses, completes and rewrites the certificate entries packed into a staff member's `cert_info`
 * text. Reading splits the text at "；" and parse_cert_entry sorts the parts of an entry by prefix;
 * format_cert_entry is the way back. fill_staff_cert joins the two: it finds the entry of the
 * wanted kind, fills its blanks from the recognised fields and stores the rebuilt text. Separators
 * and prefixes are shared by both directions, so changing one affects entries already stored.
 */
#include "store/writing/ocrfill_staff.hpp"

#include <vector>

#include "store/records/company.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ocrfill {

namespace {

constexpr std::string_view kSep = "；";
constexpr std::string_view kOpen = "（";
constexpr std::string_view kClose = "）";
constexpr std::string_view kComma = "，";
constexpr std::string_view kNumber = "编号 ";
constexpr std::string_view kValid = "有效期至 ";
constexpr std::string_view kMajor = "专业 ";

// The pieces are views into `s`. Stepping by the separator's full byte length matters because
// these separators are multi-byte UTF-8, and an empty `s` gives one empty piece.
std::vector<std::string_view> split_on(std::string_view s, std::string_view sep) {
    std::vector<std::string_view> out;
    size_t from = 0;
    for (;;) {
        size_t at = s.find(sep, from);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(from));
            return out;
        }
        out.push_back(s.substr(from, at - from));
        from = at + sep.size();
    }
}

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

bool is_fill_kind(std::string_view kind) {
    // Compared exactly, so the caller has to trim the kind first.
    for (std::string_view k : {"职称证", "造价师证", "岗位证书", "注册建造师证", "安全生产考核合格证"})
        if (kind == k) return true;
    return false;
}

CertEntry parse_cert_entry(std::string_view entry) {
    CertEntry e;
    std::string_view t = util::trim_ws(entry);
    size_t open = t.find(kOpen);
    bool closed = t.size() >= kClose.size() && t.substr(t.size() - kClose.size()) == kClose;
    // Without an opening bracket and a closing one at the very end, the whole text is the kind.
    // The last test keeps the length computed for `inside` from wrapping below zero; "（）" passes
    // it with an empty inside.
    if (open == std::string_view::npos || !closed || open + kOpen.size() > t.size() - kClose.size()) {
        e.kind = std::string(t);
        return e;
    }
    e.kind = util::trim_ws_copy(t.substr(0, open));
    std::string_view inside = t.substr(open + kOpen.size(), t.size() - kClose.size() - open - kOpen.size());
    // "职称证（高级，编号 A12）" gives kind "职称证", extra "高级" and number "A12".
    for (std::string_view piece : split_on(inside, kComma)) {
        piece = util::trim_ws(piece);
        if (piece.empty()) continue;
        // The prefixes end in a space, so "编号A12" without one lands in `extra`. Unprefixed parts
        // are joined again with the comma, which lets an extra that itself contains "，" survive a
        // round trip.
        if (starts(piece, kNumber))
            e.number = util::trim_ws_copy(piece.substr(kNumber.size()));
        else if (starts(piece, kValid))
            e.validUntil = util::trim_ws_copy(piece.substr(kValid.size()));
        else if (starts(piece, kMajor))
            e.major = util::trim_ws_copy(piece.substr(kMajor.size()));
        else
            e.extra = e.extra.empty() ? std::string(piece) : e.extra + std::string(kComma) + std::string(piece);
    }
    return e;
}

bool has_complete_entry(std::string_view cert_info, std::string_view kind) {
    // "造价师证（编号 A1）" is complete with its number alone, while "职称证（编号 A1）" still lacks its grade.
    bool needs_extra = kind.find("建造师") != std::string_view::npos || kind.find("职称") != std::string_view::npos ||
                       kind.find("安全") != std::string_view::npos;
    for (std::string_view piece : split_on(cert_info, kSep)) {
        CertEntry e = parse_cert_entry(piece);
        if (e.kind == kind && !e.number.empty() && (!e.extra.empty() || !needs_extra)) return true;
    }
    return false;
}

std::string format_cert_entry(const CertEntry& e) {
    std::vector<std::string> parts;
    if (!util::is_blank(e.extra)) parts.push_back(e.extra);
    if (!util::is_blank(e.major)) parts.push_back(std::string(kMajor) + e.major);
    if (!util::is_blank(e.number)) parts.push_back(std::string(kNumber) + e.number);
    if (!util::is_blank(e.validUntil)) parts.push_back(std::string(kValid) + e.validUntil);
    // A bare kind is not worth an entry; fill_staff_cert takes the empty result as nothing to
    // write.
    if (parts.empty()) return {};
    std::string out = e.kind + std::string(kOpen);
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(kComma) : std::string()) + parts[i];
    return out + std::string(kClose);
}

Result<bool> fill_staff_cert(Conn& c, std::int64_t company_id, std::int64_t staff_id, std::string_view kind,
                             const localocr::fields::CertFields& fields) {
    VORLA_TRY(auto staff, company::list_staff(c, company_id));
    const company::Staff* found = nullptr;
    for (const auto& s : staff)
        if (s.id == staff_id) found = &s;
    if (!found) return false;
    const auto& s = *found;
    // A complete entry is left as it is, even when its major or validity date is missing.
    if (has_complete_entry(s.cert_info, kind)) return false;

    // Owned copies, as one entry is replaced below. Blank pieces, such as the one after a trailing
    // "；", disappear here.
    std::vector<std::string> entries;
    for (std::string_view piece : split_on(s.cert_info, kSep)) {
        auto t = util::trim_ws(piece);
        if (!t.empty()) entries.emplace_back(t);
    }
    std::optional<size_t> at;
    // The first entry of the kind is the one completed; further entries of the same kind stay as
    // they are.
    for (size_t i = 0; i < entries.size() && !at; ++i)
        if (parse_cert_entry(entries[i]).kind == kind) at = i;
    CertEntry e = at ? parse_cert_entry(entries[*at]) : CertEntry{};
    e.kind = std::string(kind);
    // Recognised values go only into empty parts. The grade has no prefix in the text, so it is
    // kept as `extra`.
    if (e.extra.empty()) e.extra = util::trim_ws_copy(fields.grade);
    if (e.major.empty()) e.major = util::trim_ws_copy(fields.major);
    if (e.number.empty()) e.number = util::trim_ws_copy(fields.certNo);
    if (e.validUntil.empty()) e.validUntil = util::trim_ws_copy(fields.expireDate);
    std::string entry = format_cert_entry(e);
    if (entry.empty()) return false;
    if (at) {
        // The rebuilt text equals the stored entry when the scan added nothing, so no write is
        // needed.
        if (entries[*at] == entry) return false;
        entries[*at] = entry;
    } else {
        entries.push_back(entry);
    }
    std::string info;
    for (size_t i = 0; i < entries.size(); ++i) info += (i ? std::string(kSep) : std::string()) + entries[i];
    // The other staff fields are handed back unchanged with the new certificate text.
    company::StaffInput in{s.name, s.title, s.id_card, s.social_security, info, s.contract_info};
    VORLA_CHECK(company::update_staff(c, s.id, in));
    return true;
}

}  // namespace telka_desktop_lib::store::ocrfill
