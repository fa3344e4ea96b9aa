// Small writers for the OFD tests: ZIP packages from named parts (libzip), a
// plain one-page document, copies of a package with parts changed, and a DER
// writer with SM2 signing through OpenSSL for sealed packages.
#pragma once

#include <openssl/evp.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ofd_test {

namespace fs = std::filesystem;

// Tests edit these in memory and hand them to write_zip, which reads `data` in place.
struct Part {
    std::string name;   // raw name bytes as stored
    std::string data;
    // False stores the bytes uncompressed, which saves work when a test adds tens of thousands of
    // empty entries.
    bool deflate = true;
};

// Replaces whatever is at `out` and throws std::runtime_error when libzip reports a failed open,
// add or close. `parts` has to stay alive and unchanged for the whole call, because the bytes are
// read when the archive is closed, not when an entry is added.
inline void write_zip(const fs::path& out, const std::vector<Part>& parts, std::vector<std::string> dirs = {}) {
    int e = 0;
    fs::remove(out);
    zip_t* z = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    if (!z) throw std::runtime_error("zip_open");
    for (const auto& d : dirs) zip_dir_add(z, d.c_str(), ZIP_FL_ENC_RAW);
    for (const auto& p : parts) {
        // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees
        // it.
        zip_source_t* s = zip_source_buffer(z, p.data.data(), p.data.size(), 0);
        // The raw flag keeps the name bytes as given, so GBK names and backslashes reach the file.
        // With the overwrite flag a second part of exactly the same name replaces the first, while
        // names differing in case stay separate entries.
        zip_int64_t idx = zip_file_add(z, p.name.c_str(), s, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            // A failed add leaves the source with the caller, so it is freed here. The message is
            // copied before zip_discard because its text belongs to the archive.
            zip_source_free(s);
            std::string m = zip_strerror(z);
            zip_discard(z);
            throw std::runtime_error("zip_file_add " + p.name + ": " + m);
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), p.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
    }
    // The file is written at this point, so an error in compressing or saving shows up here.
    if (zip_close(z) != 0) throw std::runtime_error("zip_close");
}

// Every part of a package, in directory order (directories left out).
inline std::vector<Part> read_zip(const fs::path& in) {
    int e = 0;
    zip_t* z = zip_open(in.c_str(), ZIP_RDONLY, &e);
    if (!z) throw std::runtime_error("zip_open " + in.string());
    std::vector<Part> out;
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        std::string name = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        // A trailing slash marks a directory entry, which has no bytes to return.
        if (!name.empty() && name.back() == '/') continue;
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (st.size) zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        // The third field is set to true whatever the entry used, so writing the result back
        // deflates parts that were stored.
        out.push_back({name, data, true});
    }
    // Nothing was changed, so the archive is dropped without a write.
    zip_discard(z);
    return out;
}

// Matches the name byte for byte, with no folding of case or slashes, and gives null when nothing
// matches. The pointer goes into the vector, so adding or removing parts can invalidate it;
// callers set `data` through it at once.
inline Part* find_part(std::vector<Part>& parts, const std::string& name) {
    for (auto& p : parts) if (p.name == name) return &p;
    return nullptr;
}

// The argument replaces the default DocRoot element, so an empty string gives a package entry file
// without one.
inline std::string ofd_xml(const std::string& extra_body = "<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>") {
    return R"(<?xml version="1.0" encoding="UTF-8"?><ofd:OFD xmlns:ofd="http://www.ofdspec.org/2016" Version="1.0"><ofd:DocBody><ofd:DocInfo><ofd:DocID>x</ofd:DocID><ofd:Creator>测试</ofd:Creator></ofd:DocInfo>)" +
           extra_body + "</ofd:DocBody></ofd:OFD>";
}

// Page IDs start at 1 while the folder numbers start at 0: page 0 has ID 1 and lives in
// Pages/Page_0/Content.xml. `common_extra` lands inside CommonData and `root_extra` after Pages.
// The 210 by 297 box is the size of pages that state no area of their own.
inline std::string document_xml(int pages, const std::string& common_extra = "", const std::string& root_extra = "") {
    std::string s = R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Document xmlns:ofd="http://www.ofdspec.org/2016"><ofd:CommonData><ofd:MaxUnitID>99</ofd:MaxUnitID><ofd:PageArea><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea>)" +
                    common_extra + "</ofd:CommonData><ofd:Pages>";
    for (int i = 0; i < pages; ++i) {
        s += "<ofd:Page ID=\"" + std::to_string(i + 1) + "\" BaseLoc=\"Pages/Page_" + std::to_string(i) + "/Content.xml\"/>";
    }
    return s + "</ofd:Pages>" + root_extra + "</ofd:Document>";
}

// `area` goes ahead of Content, and the objects share one layer. Both are inserted as they stand
// and must already be well-formed XML.
inline std::string page_xml(const std::string& objects, const std::string& area = "") {
    return R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Page xmlns:ofd="http://www.ofdspec.org/2016">)" + area +
           "<ofd:Content><ofd:Layer ID=\"2\">" + objects + "</ofd:Layer></ofd:Content></ofd:Page>";
}

// The text is not escaped, so a `<` or `&` in it has to be passed as an entity. Numbers come out
// with six decimals, 4 as 4.000000.
inline std::string text_object(const std::string& text, double x, double y, double size = 4) {
    return "<ofd:TextObject ID=\"9\" Boundary=\"0 0 200 20\" Size=\"" + std::to_string(size) +
           "\"><ofd:TextCode X=\"" + std::to_string(x) + "\" Y=\"" + std::to_string(y) + "\">" + text +
           "</ofd:TextCode></ofd:TextObject>";
}

// A plain document of `pages` pages, page i saying `texts[i]`.
inline std::vector<Part> simple_ofd(const std::vector<std::string>& texts) {
    std::vector<Part> parts{{"OFD.xml", ofd_xml()}, {"Doc_0/Document.xml", document_xml(static_cast<int>(texts.size()))}};
    for (size_t i = 0; i < texts.size(); ++i) {
        // The folder number has to follow the BaseLoc that document_xml writes for the same index.
        parts.push_back({"Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml", page_xml(text_object(texts[i], 20, 30))});
    }
    return parts;
}

inline void write_file(const fs::path& p, const std::string& data) {
    std::ofstream o(p, std::ios::binary);
    o << data;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string read_file(const fs::path& p) {
    std::ifstream i(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(i), {});
}

// ---- DER writing ----

inline std::string der(uint8_t tag, const std::string& content) {
    // Writes tag, length and content with the shortest length form: one byte below 128, otherwise
    // a count byte and the length in big-endian order. A content of 300 bytes gets 82 01 2C.
    std::string out(1, static_cast<char>(tag));
    size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<char>(n));
    } else {
        std::string len;
        while (n) {
            // The loop yields the lowest byte first, so each new byte goes in front.
            len.insert(len.begin(), static_cast<char>(n & 0xFF));
            n >>= 8;
        }
        out.push_back(static_cast<char>(0x80 | len.size()));
        out += len;
    }
    return out + content;
}
inline std::string seq(const std::vector<std::string>& items) {
    std::string c;
    for (const auto& i : items) c += i;
    return der(0x30, c);
}
// Needs at least two arcs, since the first two share one encoded value. An empty arc, as in
// "1..2", makes std::stoull throw.
inline std::string oid(const std::string& dotted) {
    std::vector<uint64_t> arcs;
    size_t s = 0;
    // `<=` still reads a last arc that starts at the end of the text; after it `s` is one past the
    // size and the loop ends.
    while (s <= dotted.size()) {
        size_t e = dotted.find('.', s);
        if (e == std::string::npos) e = dotted.size();
        arcs.push_back(std::stoull(dotted.substr(s, e - s)));
        s = e + 1;
    }
    std::string c;
    auto put = [&](uint64_t v) {
        // Base 128, highest group first, with the top bit set on all but the last byte. 840 starts
        // as 48, then 6 goes in front as 86.
        std::string b(1, static_cast<char>(v & 0x7F));
        while (v >>= 7) b.insert(b.begin(), static_cast<char>(0x80 | (v & 0x7F)));
        c += b;
    };
    // 1.2 becomes 1 * 40 + 2 = 42, the byte 2A.
    put(arcs[0] * 40 + arcs[1]);
    for (size_t i = 2; i < arcs.size(); ++i) put(arcs[i]);
    return der(0x06, c);
}
// The leading zero byte says that no bits of the last byte are unused.
inline std::string bits(const std::string& b) { return der(0x03, std::string(1, '\0') + b); }

// ---- SM2 keys and signatures through OpenSSL ----

struct Sm2Key {
    // Owned by this object and freed in the destructor. Copying is deleted because two owners
    // would free the same key.
    EVP_PKEY* pkey = nullptr;
    Sm2Key() {
        EVP_PKEY_CTX* c = EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr);
        EVP_PKEY_keygen_init(c);
        EVP_PKEY_keygen(c, &pkey);
        EVP_PKEY_CTX_free(c);
        // The steps above are not checked one by one; a failure in them leaves pkey null and is
        // caught here.
        if (!pkey) throw std::runtime_error("SM2 keygen");
    }
    ~Sm2Key() { EVP_PKEY_free(pkey); }
    Sm2Key(const Sm2Key&) = delete;
    Sm2Key& operator=(const Sm2Key&) = delete;
    // 65 bytes 04‖X‖Y.
    std::string public_key() const {
        unsigned char buf[128];
        size_t n = 0;
        EVP_PKEY_get_octet_string_param(pkey, OSSL_PKEY_PARAM_PUB_KEY, buf, sizeof buf, &n);
        return std::string(reinterpret_cast<char*>(buf), n);
    }
    // DER signature over `msg` with SM3 and the distinguishing ID.
    std::string sign(const std::string& msg, const std::string& id = "1234567812345678") const {
        // SM2 mixes the ID and the public key into the digest ahead of the message. The ID is
        // therefore set on the key context, and that context attached to the digest context,
        // before the signing is initialised. Signatures use a random value, so two calls on one
        // message give different bytes.
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        EVP_PKEY_CTX* pc = EVP_PKEY_CTX_new(pkey, nullptr);
        EVP_PKEY_CTX_set1_id(pc, id.data(), id.size());
        EVP_MD_CTX_set_pkey_ctx(md, pc);
        EVP_DigestSignInit(md, nullptr, EVP_sm3(), nullptr, pkey);
        size_t n = 0;
        // With no output buffer this call just reports the largest size needed. The second call
        // sets n to the size really written, which can be smaller because the DER integers vary in
        // length.
        EVP_DigestSign(md, nullptr, &n, reinterpret_cast<const unsigned char*>(msg.data()), msg.size());
        std::string out(n, '\0');
        EVP_DigestSign(md, reinterpret_cast<unsigned char*>(out.data()), &n,
                       reinterpret_cast<const unsigned char*>(msg.data()), msg.size());
        out.resize(n);
        EVP_MD_CTX_free(md);
        // A context attached with EVP_MD_CTX_set_pkey_ctx stays with the caller, so both contexts
        // are freed.
        EVP_PKEY_CTX_free(pc);
        return out;
    }
    bool openssl_verify(const std::string& msg, const std::string& der_sig) const {
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        EVP_PKEY_CTX* pc = EVP_PKEY_CTX_new(pkey, nullptr);
        // The ID is fixed to the default of sign(), so a signature made under another ID gives
        // false.
        EVP_PKEY_CTX_set1_id(pc, "1234567812345678", 16);
        EVP_MD_CTX_set_pkey_ctx(md, pc);
        EVP_DigestVerifyInit(md, nullptr, EVP_sm3(), nullptr, pkey);
        int r = EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(der_sig.data()), der_sig.size(),
                                 reinterpret_cast<const unsigned char*>(msg.data()), msg.size());
        EVP_MD_CTX_free(md);
        EVP_PKEY_CTX_free(pc);
        // 0 means a mismatch and negative values an error; both count as not verified.
        return r == 1;
    }
};

// A DER signature SEQUENCE{r, s} as 64 raw bytes r‖s.
inline std::string der_to_raw(const std::string& sig) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sig.data());
    // Skips the tag and one length byte; a long-form length also skips the bytes its count
    // announces. The input is expected to be a well-formed signature as made by Sm2Key::sign.
    size_t i = 2;
    if (p[1] & 0x80) i = 2 + (p[1] & 0x7F);
    std::string out;
    for (int k = 0; k < 2; ++k) {
        size_t len = p[i + 1];
        std::string v(reinterpret_cast<const char*>(p + i + 2), len);
        while (v.size() > 32 && v[0] == '\0') v.erase(v.begin());
        // DER integers have no fixed width: a 33-byte value loses its leading sign zero above, and
        // a 31-byte value gets one zero in front here.
        out += std::string(32 - v.size(), '\0') + v;
        i += 2 + len;
    }
    return out;
}

// A minimal certificate: tbsCertificate with version, serial, algorithm,
// issuer, validity, subject (common name) and the subject key info.
inline std::string make_cert(const std::string& spki, const std::string& cn) {
    // One name serves as both issuer and subject.
    std::string name = seq({der(0x31, seq({oid("2.5.4.3"), der(0x0C, cn)}))});
    // A0 is the explicit [0] wrapper around the version, where 2 stands for v3. Fields are told
    // apart by position, so their order has to stay.
    std::string tbs = seq({der(0xA0, der(0x02, std::string(1, '\x02'))), der(0x02, std::string(1, '\x01')),
                           seq({oid("1.2.156.10197.1.501")}), name,
                           seq({der(0x17, "240101000000Z"), der(0x17, "340101000000Z")}), name, spki});
    // The signature is 64 filler bytes not computed from tbs, so the certificate serves to be
    // read, not to be verified.
    return seq({tbs, seq({oid("1.2.156.10197.1.501")}), bits(std::string(64, '\x01'))});
}
inline std::string sm2_spki(const std::string& pub) {
    return seq({seq({oid("1.2.840.10045.2.1"), oid("1.2.156.10197.1.301")}), bits(pub)});
}
// Has the shape of an RSA key entry with a filler modulus, for a certificate whose key is not SM2.
inline std::string rsa_spki() {
    return seq({seq({oid("1.2.840.113549.1.1.1"), der(0x05, "")}), bits(seq({der(0x02, std::string(64, '\x05')), der(0x02, "\x01\x00\x01")}))});
}

// A V4 seal signature value over the signature file's bytes.
inline std::string v4_seal(const Sm2Key& key, const std::string& cert, const std::string& signature_xml,
                           const std::string& data_hash) {
    // The signature covers the exact DER bytes of `tbs`, so the same string is signed and then
    // embedded. `cert` goes in whole as an OCTET STRING, and nothing here checks that it carries
    // the public half of `key`; the caller has to pair them.
    std::string seal = seq({der(0x16, "ES"), seq({der(0x0C, "测试专用章")})});
    std::string tbs = seq({der(0x02, std::string(1, '\x04')), seal, der(0x18, "20240105083000Z"), bits(data_hash),
                           der(0x16, "prop")});
    std::string sig = key.sign(tbs);
    (void)signature_xml;
    return seq({tbs, der(0x04, cert), seq({oid("1.2.156.10197.1.501")}), bits(sig)});
}

}  // namespace ofd_test
