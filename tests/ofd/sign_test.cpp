/*
 * Builds small sealed OFD packages in memory, writes them as files in a temporary folder and
 * compares what check_signatures reports with the expected verdicts. A signature description holds
 * the digest of the page, and the signed value holds the digest of that description, so the parts
 * have to be produced in that order. The first test varies the certificate, the signing key and
 * the digest method of a synthesised package. The second edits copies of a stored, already sealed
 * file. Both go through the same helper, which loads the file from disk before checking it.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "ofd/ofd_maker.hpp"
#include "store/reading/ofd_sign.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib::store::ofd;
using namespace ofd_test;

namespace {

// Owns a temporary folder for the length of one test. The destructor uses the error_code form of
// remove_all, so a failed clean-up is ignored instead of throwing from a destructor.
struct SignDir {
    fs::path dir = vorla_test::make_temp_dir("vorla-ofd-sign");
    SignDir() { fs::create_directories(dir); }
    ~SignDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Base64 takes 4 characters for each started group of 3 bytes, and EVP_EncodeBlock also writes a
// terminating NUL, hence the extra byte. A 32-byte digest needs 4 * 11 + 1 = 45 bytes; the call
// returns 44 and the resize drops the NUL.
std::string b64(const std::string& raw) {
    std::string out(4 * ((raw.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(raw.data()),
                            static_cast<int>(raw.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Returns the digest as raw bytes, not as hex text, because b64 and v4_seal take it in a string.
std::string sm3s(const std::string& s) {
    auto d = gm::sm3(s);
    return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

// A one-page package with one seal over its page, made with `key` and `cert`.
std::vector<Part> sealed_package(const Sm2Key& key, const std::string& cert, const std::string& method = "SM3") {
    auto parts = simple_ofd({"盖章页"});
    // Relies on the order simple_ofd returns its parts in: index 0 is the package root, replaced
    // here by one that names the signature list, and index 2 is the page content that gets
    // digested.
    parts[0].data = ofd_xml("<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot><ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>");
    const std::string page = parts[2].data;
    // Any method other than SM3 gets 64 filler bytes, not a real digest. The test using it expects
    // the method to be refused and no file counted.
    std::string digest = method == "SM3" ? sm3s(page) : std::string(64, '\x11');
    // This text has to be final before the seal is made, since its exact bytes are hashed below.
    // PageRef="1" is what the test later expects as the seal's page.
    std::string sig_xml = R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Signature xmlns:ofd="http://www.ofdspec.org/2016"><ofd:SignedInfo><ofd:Provider ProviderName="测试"/><ofd:References CheckMethod=")" +
                          method + R"("><ofd:Reference FileRef="/Doc_0/Pages/Page_0/Content.xml"><ofd:CheckValue>)" + b64(digest) +
                          R"(</ofd:CheckValue></ofd:Reference></ofd:References><ofd:StampAnnot ID="1" PageRef="1" Boundary="0 0 40 40"/><ofd:Seal><ofd:BaseLoc>Seal.esl</ofd:BaseLoc></ofd:Seal></ofd:SignedInfo><ofd:SignedValue>SignedValue.dat</ofd:SignedValue></ofd:Signature>)";
    parts.push_back({"Doc_0/Signs/Signatures.xml",
                     R"(<ofd:Signatures xmlns:ofd="http://www.ofdspec.org/2016"><ofd:Signature ID="1" BaseLoc="Sign_0/Signature.xml"/></ofd:Signatures>)"});
    parts.push_back({"Doc_0/Signs/Sign_0/Signature.xml", sig_xml});
    // The stored description and the digest given to the seal come from the same string; a
    // difference of one byte would make the data hash fail.
    parts.push_back({"Doc_0/Signs/Sign_0/SignedValue.dat", v4_seal(key, cert, sig_xml, sm3s(sig_xml))});
    parts.push_back({"Doc_0/Signs/Sign_0/Seal.esl", "seal"});
    return parts;
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot be used in a
// function that returns a report.
sign::OfdSignatureReport check(const fs::path& p) {
    auto d = doc::load_document(p, 2000);
    EXPECT_TRUE(d.ok()) << d.error();
    return sign::check_signatures(*d);
}

}  // namespace

TEST(OfdSeals, SynthesisedSealsGiveTheirVerdicts) {
    SignDir d;
    Sm2Key key;
    std::string cert = make_cert(sm2_spki(key.public_key()), "测试签章人");
    auto parts = sealed_package(key, cert);
    write_zip(d.dir / "ok.ofd", parts);
    auto ok = check(d.dir / "ok.ofd");
    // ASSERT stops the test here if the list has another size, before element 0 is accessed.
    ASSERT_EQ(ok.signatures.size(), 1u);
    const auto& c = ok.signatures[0];
    EXPECT_EQ(c.verdict, "intact") << c.problem.value_or("");
    EXPECT_EQ(c.signer, "测试签章人");
    EXPECT_EQ(c.seal_name, "测试专用章");
    EXPECT_EQ(c.provider, "测试");
    EXPECT_EQ(c.sign_time, "20240105083000Z");
    EXPECT_EQ(c.page, std::optional<uint32_t>(1));
    EXPECT_EQ(c.checked_files, 1u);
    // The signature refers to the page alone, so Document.xml is reported as unprotected, while
    // the root file and the signature's own parts are not expected in the list.
    EXPECT_EQ(ok.unprotected_files, (std::vector<std::string>{"Doc_0/Document.xml"}));

    // A file added after sealing is listed as unprotected; the seal stays intact.
    parts.push_back({"Doc_0/added.txt", "later"});
    write_zip(d.dir / "added.ofd", parts);
    auto added = check(d.dir / "added.ofd");
    EXPECT_EQ(added.signatures[0].verdict, "intact");
    EXPECT_EQ(added.unprotected_files, (std::vector<std::string>{"Doc_0/Document.xml", "Doc_0/added.txt"}));

    // An RSA certificate is unsupported, not a bad signature.
    auto rsa = sealed_package(key, make_cert(rsa_spki(), "RSA 用户"));
    write_zip(d.dir / "rsa.ofd", rsa);
    auto r = check(d.dir / "rsa.ofd").signatures[0];
    EXPECT_EQ(r.problem, std::optional<std::string>("签章人证书不是 SM2 证书，暂不支持验证签名值"));
    // The optional has three states: true, false and not checked. An unsupported certificate has
    // to leave it empty, since false would turn the verdict into "tampered". The signer's name is
    // still read from the certificate.
    EXPECT_FALSE(r.signature_ok.has_value());
    EXPECT_EQ(r.signer, "RSA 用户");
    EXPECT_EQ(r.verdict, "unknown");

    // An unsupported digest method: nothing counted, the problem named.
    auto sha512 = sealed_package(key, cert, "SHA-512");
    write_zip(d.dir / "sha512.ofd", sha512);
    auto s = check(d.dir / "sha512.ofd").signatures[0];
    EXPECT_EQ(s.problem, std::optional<std::string>("不支持的杂凑算法：SHA-512"));
    EXPECT_EQ(s.checked_files, 0u);
    EXPECT_EQ(s.verdict, "unknown");

    // A key on another curve named in the certificate is unsupported too.
    std::string p256 = seq({seq({oid("1.2.840.10045.2.1"), oid("1.2.840.10045.3.1.7")}), bits(key.public_key())});
    // The key bytes are still those of the SM2 key; the curve identifier alone differs, so the
    // refusal has to come from that identifier.
    write_zip(d.dir / "p256.ofd", sealed_package(key, make_cert(p256, "x")));
    EXPECT_EQ(check(d.dir / "p256.ofd").signatures[0].problem,
              std::optional<std::string>("签章人证书不是 SM2 证书，暂不支持验证签名值"));

    // A signature by another key does not verify.
    Sm2Key other;
    // The certificate still carries the first key while the second one signs. All digests match,
    // so the signature value is what gives the "tampered" verdict.
    write_zip(d.dir / "other.ofd", sealed_package(other, cert));
    auto o = check(d.dir / "other.ofd").signatures[0];
    EXPECT_EQ(o.signature_ok, std::optional<bool>(false));
    EXPECT_EQ(o.verdict, "tampered");
}

// Every variant below starts from a fresh copy of the parts read here, so the changes do not add
// up.
TEST(OfdSeals, ChangedRowsOfASealedFixture) {
    SignDir d;
    fs::path src = fs::path(VORLA_FIXTURES_DIR) / "ofd" / "sign-v4signed.ofd";
    auto base = read_zip(src);
    // Gives the first part, in package order, whose name ends in the suffix, or an empty string.
    // "Signature.xml" does not match "Signatures.xml", whose last 13 characters are
    // "ignatures.xml".
    auto first_with = [&](const std::string& suffix) -> std::string {
        for (const auto& p : base) {
            if (p.name.size() >= suffix.size() && p.name.compare(p.name.size() - suffix.size(), suffix.size(), suffix) == 0) return p.name;
        }
        return "";
    };
    std::string page = first_with("Content.xml");
    std::string sigfile = first_with("Signature.xml");
    ASSERT_FALSE(page.empty());
    ASSERT_FALSE(sigfile.empty());
    // The untouched file must be intact first, otherwise the "tampered" results below would prove
    // nothing.
    ASSERT_EQ(check(src).signatures.at(0).verdict, "intact");

    auto changed = base;
    // Flips the lowest bit of the last byte, so the length stays the same and the content alone
    // differs; a final '>' (0x3E) would become '?' (0x3F).
    find_part(changed, page)->data.back() ^= 0x01;
    write_zip(d.dir / "page.ofd", changed);
    auto a = check(d.dir / "page.ofd").signatures.at(0);
    EXPECT_EQ(a.verdict, "tampered");
    EXPECT_EQ(a.modified_files, (std::vector<std::string>{page}));
    // The signature covers the description, not the page itself, so it still verifies while the
    // page's digest does not match.
    EXPECT_EQ(a.signature_ok, std::optional<bool>(true));

    auto deleted = base;
    // A part that is gone has to be reported as missing, not as modified.
    deleted.erase(std::remove_if(deleted.begin(), deleted.end(), [&](const Part& p) { return p.name == page; }), deleted.end());
    write_zip(d.dir / "deleted.ofd", deleted);
    auto b = check(d.dir / "deleted.ofd").signatures.at(0);
    EXPECT_EQ(b.verdict, "tampered");
    EXPECT_EQ(b.missing_files, (std::vector<std::string>{page}));

    auto sigchanged = base;
    std::string& sx = find_part(sigchanged, sigfile)->data;
    auto pos = sx.find("</ofd:SignedInfo>");
    ASSERT_NE(pos, std::string::npos);
    // One space before the closing tag leaves the XML well-formed with the same elements, so a
    // failure here shows that the hash is taken over the stored bytes.
    sx.insert(pos, " ");
    write_zip(d.dir / "sigxml.ofd", sigchanged);
    auto c = check(d.dir / "sigxml.ofd").signatures.at(0);
    EXPECT_EQ(c.data_hash_ok, std::optional<bool>(false));
    EXPECT_EQ(c.verdict, "tampered");

    auto appended = base;
    appended.push_back({"Doc_0/extra.xml", "<x/>"});
    write_zip(d.dir / "appended.ofd", appended);
    auto e = check(d.dir / "appended.ofd");
    EXPECT_EQ(e.signatures.at(0).verdict, "intact");
    // Searches for the added name instead of comparing the whole list, as the stored file may have
    // other unprotected parts.
    EXPECT_NE(std::find(e.unprotected_files.begin(), e.unprotected_files.end(), "Doc_0/extra.xml"), e.unprotected_files.end());
}

