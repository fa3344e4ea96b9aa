/*
 * Checks the seals of an OFD package and reports what was changed, what is absent and what no seal
 * covers. check_signatures walks the signature list and hands each entry to one Runner, which
 * digests the referenced parts, decodes the signed value with parse_ses_signature, takes the SM2
 * key from the embedded certificate and lets decide_verdict weigh the findings. The Runner gathers
 * protected paths across entries, so the list of unprotected parts can be built only after the
 * last entry. The easing for a rewritten signature list also waits for that point, because it
 * depends on a later entry existing.
 */
#include "store/reading/ofd_sign.hpp"

#include <openssl/evp.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <set>

#include "util/base64.hpp"
#include "json/json_write.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::sign {

using gm::DerNode;

namespace {

constexpr const char* kSm2CurveOid = "1.2.156.10197.1.301";
constexpr const char* kEcPublicKeyOid = "1.2.840.10045.2.1";

std::string text_of(std::string_view b) { return gm::lossy_text(b); }

// Searches the root, then each child subtree of the root in pre-order.
const DerNode* search_root_then_children(const DerNode& root, bool (*pred)(const DerNode&)) {
    if (pred(root)) return &root;
    for (const auto& c : root.children) {
        if (const DerNode* f = gm::find_node(c, [pred](const DerNode& n) { return pred(n); })) return f;
    }
    return nullptr;
}

}  // namespace

// The first content octet of a BIT STRING counts its unused bits and is no part of the value:
// content 00 AB CD yields AB CD. Other tags pass through whole, so a hash or signature stored as
// an OCTET STRING reads the same way. The result is a view, which callers copy if they keep it.
std::string_view bit_string_bytes(const DerNode& n) {
    if (n.tag == 0x03) return n.content.empty() ? std::string_view() : n.content.substr(1);
    return n.content;
}

std::optional<SesSignature> parse_ses_signature(std::string_view bytes) {
    auto root = gm::parse_der(bytes);
    if (!root || root->tag != 0x30 || root->children.size() < 2) return std::nullopt;
    const DerNode& R = *root;
    // T is the signed part; its first four children are read by position as version, seal, time
    // and data hash, hence the minimum of four.
    const DerNode& T = R.children[0];
    if (T.tag != 0x30 || T.children.size() < 4) return std::nullopt;
    const DerNode& ver = T.children[0];
    // Four bytes at most, so that the shifts below fit the 32-bit version. The cast to uint8_t
    // keeps a byte of 0x80 or more from being sign-extended over the higher bits; content 01 02
    // gives 258.
    if (ver.tag != 0x02 || ver.content.empty() || ver.content.size() > 4) return std::nullopt;
    SesSignature s;
    for (char c : ver.content) s.version = (s.version << 8) | static_cast<uint8_t>(c);
    if (const DerNode* u = gm::find_first_utf8(T.children[1])) s.seal_name = text_of(u->content);
    // Keeps the raw bytes of T, not a re-encoding, because sm2_verify is later given exactly this
    // string as the signed message.
    s.signed_data = std::string(T.raw);
    s.data_hash = std::string(bit_string_bytes(T.children[3]));
    const DerNode& t2 = T.children[2];
    // The shape of the root decides the layout, not the version number. With T, an OCTET STRING
    // and at least two more children, the certificate is child 1 and the signature child 3. A root
    // such as T plus one BIT STRING goes to the other branch, where the certificate lies inside T.
    if (R.children.size() > 3 && R.children[1].tag == 0x04) {
        s.cert = std::string(R.children[1].content);
        s.signature = std::string(bit_string_bytes(R.children[3]));
        if (t2.tag == 24) s.sign_time = text_of(t2.content);
    } else {
        s.signature = std::string(bit_string_bytes(R.children[1]));
        // This layout accepts UTCTime (23), GeneralizedTime (24), or a BIT STRING whose text
        // starts after the unused-bits octet. Any other tag leaves the time unset.
        if (t2.tag == 23 || t2.tag == 24) s.sign_time = text_of(t2.content);
        else if (t2.tag == 0x03 && !t2.content.empty()) s.sign_time = text_of(t2.content.substr(1));
        // The search starts after the four positional fields. If no OCTET STRING follows, cert
        // stays empty and check_entry reports a problem instead of a failed signature.
        for (size_t i = 4; i < T.children.size(); ++i) {
            if (T.children[i].tag == 0x04) {
                s.cert = std::string(T.children[i].content);
                break;
            }
        }
    }
    return s;
}

// Matches a SEQUENCE of an algorithm SEQUENCE starting with the EC key OID and a BIT STRING. The
// curve is left unchecked here so that cert_key can tell a key on another curve from no EC key at
// all.
bool is_ec_key_info(const DerNode& n) {
    if (n.tag != 0x30 || n.children.size() != 2) return false;
    const DerNode& alg = n.children[0];
    if (alg.tag != 0x30 || alg.children.empty()) return false;
    if (gm::oid_text(alg.children[0]) != kEcPublicKeyOid) return false;
    return n.children[1].tag == 0x03;
}

// Matches a two-element SEQUENCE of the commonName OID and its value; the value's own string type
// is not checked.
bool is_common_name(const DerNode& n) {
    return n.tag == 0x30 && n.children.size() == 2 && gm::oid_text(n.children[0]) == "2.5.4.3";
}

// Looks for an IA5String (22) followed by an OCTET STRING. The type must also be one of the listed
// names, so that another pair of the same shape is not taken for a picture. Case and outer blanks
// do not matter: " PNG " counts as png.
bool is_seal_picture(const DerNode& n) {
    if (n.tag != 0x30 || n.children.size() < 2) return false;
    if (n.children[0].tag != 22 || n.children[1].tag != 0x04) return false;
    std::string t = util::lower_ascii(util::trim_ws(text_of(n.children[0].content)));
    static const char* kTypes[] = {"png", "jpg", "bmp", "gif", "ofd", "svg", "tif", "jpeg", "tiff"};
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* k) { return t == k; });
}

CertKey cert_key(std::string_view cert) {
    CertKey out;
    auto root = gm::parse_der(cert);
    if (!root) return out;
    // The root is tested too, so a bare key info works as well as a full certificate. Each early
    // return from here on leaves kind at None, which cert_public_key turns into nullopt.
    const DerNode* info = search_root_then_children(*root, is_ec_key_info);
    if (!info) return out;
    // is_ec_key_info has already established that child 1 is a BIT STRING, so the byte dropped
    // below is its unused-bits octet.
    std::string_view bits = info->children[1].content;
    if (bits.empty()) return out;
    out.key = std::string(bits.substr(1));
    if (out.key.empty()) return out;
    // A named curve other than SM2 cannot be checked as an SM2 signature: the
    // certificate is unsupported, not the signature bad. A key without a curve
    // name is tried as SM2.
    const DerNode& alg = info->children[0];
    auto curve = alg.children.size() >= 2 ? gm::oid_text(alg.children[1]) : std::nullopt;
    out.kind = (!curve || *curve == kSm2CurveOid) ? KeyKind::Sm2 : KeyKind::OtherCurve;
    return out;
}

std::optional<std::string> cert_public_key(std::string_view cert) {
    auto k = cert_key(cert);
    if (k.kind == KeyKind::None) return std::nullopt;
    return k.key;
}

std::optional<std::string> cert_common_name(std::string_view cert) {
    auto root = gm::parse_der(cert);
    if (!root || root->children.empty()) return std::nullopt;
    const DerNode& tbs = root->children[0];
    // In an X.509 certificate the explicit version [0] is optional and comes first, so the subject
    // is field 5 with it and field 4 without. Searching the subject alone matters: the issuer
    // stands earlier and has a common name of its own, which a search of the whole certificate
    // would find first.
    size_t idx = (!tbs.children.empty() && tbs.children[0].tag == 0xA0) ? 5 : 4;
    if (tbs.children.size() <= idx) return std::nullopt;
    const DerNode* cn = search_root_then_children(tbs.children[idx], is_common_name);
    if (!cn) return std::nullopt;
    return text_of(cn->children[1].content);
}

std::optional<std::pair<std::string, std::string>> find_seal_picture(const DerNode& n) {
    const DerNode* p = search_root_then_children(n, is_seal_picture);
    if (!p) return std::nullopt;
    return std::make_pair(util::lower_ascii(util::trim_ws(text_of(p->children[0].content))),
                          std::string(p->children[1].content));
}

// ---- checking ----

OfdSignatureCheck new_check(std::string id, std::optional<std::string> problem) {
    OfdSignatureCheck c;
    c.id = std::move(id);
    c.problem = std::move(problem);
    return c;
}

// Evidence of change outranks everything else, even a recorded problem. The optional flags count
// against the seal only when set to false; an unset flag means not judged and leads to "unknown"
// at worst. "intact" needs both flags true, no problem and at least one digested file, so a seal
// with valid flags but zero checked files stays "unknown". The result depends on the fields alone,
// so it can be called again after they change.
void decide_verdict(OfdSignatureCheck& c) {
    if (!c.modified_files.empty() || !c.missing_files.empty() || c.data_hash_ok == false || c.signature_ok == false) {
        c.verdict = "tampered";
    } else if (c.signature_ok == true && c.data_hash_ok == true && c.checked_files >= 1 && !c.problem) {
        c.verdict = "intact";
    } else {
        c.verdict = "unknown";
    }
}

bool sm3_matches(std::string_view bytes, std::string_view hash) {
    // The length test must come first, because std::equal reads as many bytes from hash as the
    // digest has.
    if (hash.size() != 32) return false;
    auto d = gm::sm3(bytes);
    return std::equal(d.begin(), d.end(), reinterpret_cast<const uint8_t*>(hash.data()));
}

namespace {

std::optional<std::string> evp_digest(const EVP_MD* md, std::string_view data) {
    unsigned char buf[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), buf, &len, md, nullptr) != 1) return std::nullopt;
    return std::string(reinterpret_cast<char*>(buf), len);
}

// The digest of `data` under a check method; nullopt for a method we do not know.
std::optional<std::string> digest_for(std::string_view method, std::string_view data) {
    std::string m = util::lower_ascii(util::trim_ws(method));
    for (auto& c : m) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // An absent CheckMethod arrives here as an empty string and is treated as SM3. Names and OIDs
    // are both accepted, and " sha256 " matches SHA256 after trimming and upper-casing.
    if (m.empty() || m == "SM3" || m == "1.2.156.10197.1.401") {
        auto d = gm::sm3(data);
        return std::string(reinterpret_cast<const char*>(d.data()), d.size());
    }
    if (m == "SHA256" || m == "SHA-256" || m == "2.16.840.1.101.3.4.2.1") return evp_digest(EVP_sha256(), data);
    if (m == "SHA1" || m == "SHA-1" || m == "1.3.14.3.2.26") return evp_digest(EVP_sha1(), data);
    if (m == "MD5" || m == "1.2.840.113549.2.5") return evp_digest(EVP_md5(), data);
    return std::nullopt;
}

// Hashes an empty input to find out, so a method counts as unknown also when OpenSSL refuses to
// compute it.
bool known_method(std::string_view method) { return digest_for(method, "").has_value(); }

// Base64 text in XML may be wrapped or indented. Going by code point rather than by byte removes
// white space outside ASCII as well.
std::string strip_all_ws(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        char32_t c = util::utf8_next(s, i);
        if (!util::is_white_space(c)) util::utf8_append(out, c);
    }
    return out;
}

// One Runner serves all entries of a document: protected_set grows from entry to entry, while
// unsupported_method belongs to the current entry and is reset by check_entry.
struct Runner {
    doc::OfdDoc& d;
    std::set<std::string> protected_set;
    bool unsupported_method = false;  // of the entry being checked

    // Paths must be in resolved package form, since check_signatures looks up the package's own
    // part names in this set.
    void protect(const std::string& p) { protected_set.insert(p); }

    void check_reference(OfdSignatureCheck& c, const pkg::XmlElement& ref, const std::string& method) {
        std::string path = pkg::normalize_path(pkg::attr(ref, "FileRef").value_or(""));
        // Recorded before the read, so a part that is absent or refused still counts as covered by
        // a seal.
        protect(path);
        auto bytes = pkg::read_part(d.package, path);
        if (!bytes.ok()) {
            // A refusal of the reader (size, ratio, budget) says nothing about
            // tampering: it is reported as the problem it is.
            c.problem = bytes.error();
            return;
        }
        // A successful read that yields nothing means the package has no such part, which is
        // evidence against the seal, unlike a read error.
        if (!*bytes) {
            c.missing_files.push_back(path);
            return;
        }
        // Undecodable base64 leaves expected unset, and an absent CheckValue makes it empty. Both
        // end up in modified_files, as no digest has zero length.
        std::optional<std::string> expected;
        if (const pkg::XmlElement* cv = pkg::child_element(ref, "CheckValue")) {
            if (auto d = util::base64_decode(strip_all_ws(cv->text)); d.ok()) expected = std::move(*d);
        } else {
            expected = std::string();
        }
        // Leaves before checked_files is raised, so the count covers only parts that were really
        // digested. The flag also makes check_entry skip the data hash and the signature value.
        if (!known_method(method)) {
            c.problem = "不支持的杂凑算法：" + method;
            unsupported_method = true;
            return;
        }
        ++c.checked_files;
        auto got = digest_for(method, **bytes);
        if (!expected || !got || *expected != *got) c.modified_files.push_back(path);
    }

    OfdSignatureCheck check_entry(const pkg::XmlElement& entry, const std::string& list_path) {
        std::string id = pkg::attr(entry, "ID").value_or("");
        auto base = pkg::attr(entry, "BaseLoc");
        // Returns from here and from the read failure below bypass decide_verdict and keep the
        // default "unknown".
        if (!base) return new_check(id, std::string("签名条目缺少 BaseLoc"));
        std::string kind = pkg::attr(entry, "Type").value_or("Seal");
        std::string sig_path = pkg::resolve_ref(list_path, *base);
        protect(sig_path);
        // The file is needed twice: as raw bytes for the data hash and as a tree for its fields.
        // Parsing is tried only once the raw read has delivered something.
        auto raw = pkg::read_part(d.package, sig_path);
        Result<pkg::XmlPtr> tree = raw.ok() && *raw ? pkg::load_xml(d.package, sig_path) : Result<pkg::XmlPtr>(pkg::XmlPtr{});
        if (!raw.ok() || !tree.ok() || !*raw || !*tree) {
            std::string problem = !raw.ok() ? raw.error() : !tree.ok() ? tree.error() : "签名文件缺失：" + sig_path;
            auto c = new_check(id, problem);
            c.kind = kind;
            return c;
        }
        // The checks form a chain: this file holds the digests of the parts, the seal's data hash
        // covers this file byte for byte, and that hash sits inside the data the signature value
        // covers.
        const std::string& sig_bytes = **raw;
        const pkg::XmlElement& root = **tree;
        OfdSignatureCheck c = new_check(id, std::nullopt);
        // Without this reset an unknown method in one entry would suppress the seal checks of the
        // entries after it.
        unsupported_method = false;
        if (const pkg::XmlElement* si = pkg::child_element(root, "SignedInfo")) {
            if (const pkg::XmlElement* prov = pkg::child_element(*si, "Provider")) {
                c.provider = pkg::attr(*prov, "ProviderName").value_or("");
            }
            c.sign_time = pkg::child_text(*si, "SignatureDateTime").value_or("");
            if (const pkg::XmlElement* st = pkg::child_element(*si, "StampAnnot")) {
                if (auto pr = pkg::attr(*st, "PageRef")) {
                    // Page numbers in the report start at 1, so a match at index 0 gives page 1.
                    // An id that matches no page leaves page unset.
                    std::string_view want = util::trim_ws(*pr);
                    for (size_t i = 0; i < d.pages.size(); ++i) {
                        if (util::trim_ws(d.pages[i].id) == want) {
                            c.page = static_cast<uint32_t>(i + 1);
                            break;
                        }
                    }
                }
            }
            if (const pkg::XmlElement* refs = pkg::child_element(*si, "References")) {
                std::string method = pkg::attr(*refs, "CheckMethod").value_or("");
                for (const auto& r : refs->children) {
                    if (r->name == "Reference") check_reference(c, *r, method);
                }
            }
            if (const pkg::XmlElement* seal = pkg::child_element(*si, "Seal")) {
                // Resolved against the signature file, whereas the entry's own BaseLoc was
                // resolved against the list. The seal file is marked as covered here but not
                // digested.
                if (auto loc = pkg::child_text(*seal, "BaseLoc")) protect(pkg::resolve_ref(sig_path, *loc));
            }
        }
        std::optional<SesSignature> ses;
        auto sv = pkg::child_text(root, "SignedValue");
        if (!sv || sv->empty()) {
            c.problem = "缺少签名值文件";
        } else {
            std::string sv_path = pkg::resolve_ref(sig_path, *sv);
            protect(sv_path);
            auto value = pkg::read_part(d.package, sv_path);
            if (!value.ok()) {
                c.problem = value.error();
            } else if (!*value) {
                c.problem = "签名值文件缺失";
            } else if (!(ses = parse_ses_signature(**value))) {
                c.problem = "签名值不是电子签章结构（可能是 PKCS#7 数字签名），只校验了受保护文件";
            }
        }
        if (ses) {
            c.seal_name = ses->seal_name.value_or("");
            // The date in the signature file wins; the time inside the seal only fills a gap.
            if (c.sign_time.empty()) c.sign_time = ses->sign_time.value_or("");
            // A seal whose references use a digest this reader does not know made
            // its data hash and signature with that family too: neither can be
            // judged here, so a mismatch is no evidence of tampering.
            if (!unsupported_method) c.data_hash_ok = sm3_matches(sig_bytes, ses->data_hash);
            if (!ses->cert) {
                c.problem = "签章里没有签章人证书";
            } else {
                c.signer = cert_common_name(*ses->cert).value_or("");
                auto key = cert_key(*ses->cert);
                // signature_ok stays unset instead of false, so a certificate that cannot be used
                // does not make the document look tampered with.
                if (key.kind != KeyKind::Sm2) {
                    c.problem = "签章人证书不是 SM2 证书，暂不支持验证签名值";
                } else if (!unsupported_method) {
                    c.signature_ok = gm::sm2_verify(key.key, ses->signed_data, ses->signature);
                }
            }
            spdlog::debug("OFD 签章 V{}：{} → {}", ses->version, sig_path,
                          c.signature_ok ? (*c.signature_ok ? "Some(true)" : "Some(false)") : "None");
        }
        // Must follow every change to the flags, lists and problem above, since the verdict is
        // computed from them.
        decide_verdict(c);
        c.kind = kind;
        return c;
    }
};

}  // namespace

OfdSignatureReport check_signatures(doc::OfdDoc& d) {
    OfdSignatureReport rep;
    if (!d.signatures_path) return rep;
    Runner run{d, {}};
    std::string list_path = pkg::normalize_path(*d.signatures_path);
    run.protect(list_path);
    auto list = pkg::load_xml(d.package, list_path);
    if (!list.ok() || !*list) {
        // An unreadable list still produces one entry, with an empty id and the verdict "unknown",
        // so the caller can tell it from a document without signatures.
        auto c = new_check("", std::string("签名清单文件缺失或损坏"));
        rep.signatures.push_back(std::move(c));
        return rep;
    }
    for (const auto& e : (*list)->children) {
        if (e->name == "Signature") rep.signatures.push_back(run.check_entry(*e, list_path));
    }
    // Each new seal rewrites the signature list, so an earlier seal's digest of
    // it no longer matches; that change is the later seal's own, not tampering.
    for (size_t i = 0; i + 1 < rep.signatures.size(); ++i) {
        auto& c = rep.signatures[i];
        auto it = std::find(c.modified_files.begin(), c.modified_files.end(), list_path);
        if (it == c.modified_files.end()) continue;
        c.modified_files.erase(it);
        c.superseded_files.push_back(list_path);
        // If the list was the only mismatch, the entry can now rise from "tampered" to "intact";
        // any other mismatch keeps it where it was.
        decide_verdict(c);
    }
    // A part is covered if any entry references it or if it belongs to the signing itself: the
    // list, a signature file, its value or its seal. ofd.xml is left out of the report, and
    // sorting makes the order independent of the map's.
    if (!rep.signatures.empty()) {
        for (const auto& [name, idx] : d.package.by_name) {
            if (util::lower_ascii(name) == "ofd.xml") continue;
            if (!run.protected_set.count(name)) rep.unprotected_files.push_back(name);
        }
        std::sort(rep.unprotected_files.begin(), rep.unprotected_files.end());
    }
    return rep;
}

// The quoted names are the keys of the JSON output, so changing one changes what readers of the
// report receive, while a C++ member can be renamed freely.
VORLA_JSON_DEFINE_WRITE(OfdSignatureCheck, "OfdSignatureCheck",
                        json::req("id", &OfdSignatureCheck::id),
                        json::req("kind", &OfdSignatureCheck::kind),
                        json::req("provider", &OfdSignatureCheck::provider),
                        json::req("signTime", &OfdSignatureCheck::sign_time),
                        json::req("signer", &OfdSignatureCheck::signer),
                        json::req("sealName", &OfdSignatureCheck::seal_name),
                        json::req("page", &OfdSignatureCheck::page),
                        json::req("checkedFiles", &OfdSignatureCheck::checked_files),
                        json::req("modifiedFiles", &OfdSignatureCheck::modified_files),
                        json::req("missingFiles", &OfdSignatureCheck::missing_files),
                        json::req("supersededFiles", &OfdSignatureCheck::superseded_files),
                        json::req("dataHashOk", &OfdSignatureCheck::data_hash_ok),
                        json::req("signatureOk", &OfdSignatureCheck::signature_ok),
                        json::req("problem", &OfdSignatureCheck::problem),
                        json::req("verdict", &OfdSignatureCheck::verdict))

VORLA_JSON_DEFINE_WRITE(OfdSignatureReport, "OfdSignatureReport",
                        json::req("signatures", &OfdSignatureReport::signatures),
                        json::req("unprotectedFiles", &OfdSignatureReport::unprotected_files))

}  // namespace telka_desktop_lib::store::ofd::sign
