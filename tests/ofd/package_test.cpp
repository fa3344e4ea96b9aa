/*
 * Exercises the lower layers of the OFD reader: path and number parsing, XML parsing, opening a
 * package and loading its document. The small functions get literal strings, while the package
 * tests build ZIP files with ofd_maker.hpp in a temporary folder and open them from disk. Limits
 * are tried on both sides where that is cheap, with the largest accepted value next to the first
 * refused one. Error texts are compared in full where they are fixed, so rewording one in the
 * reader means changing it here too.
 */
#include <gtest/gtest.h>

#include "ofd/ofd_maker.hpp"
#include "store/reading/ofd_document.hpp"
#include "store/reading/ofd_package.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib::store::ofd;
using namespace ofd_test;

namespace {

// Gives a test its own folder for the packages it writes and removes it with its contents at the
// end of the scope, also when an ASSERT returns early.
struct PkgDir {
    fs::path dir = vorla_test::make_temp_dir("vorla-ofd-test");
    PkgDir() { fs::create_directories(dir); }
    ~PkgDir() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Returns the path so a package can be written and opened in one expression. A name used twice
    // in one folder replaces the earlier file.
    fs::path write(const std::string& name, const std::vector<Part>& parts) {
        fs::path p = dir / name;
        write_zip(p, parts);
        return p;
    }
};

// Builds `depth` elements inside each other. `empty_inner` adds a self-closing element in the
// innermost one, a level deeper than `depth`.
std::string nested(int depth, bool empty_inner = false) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<a>";
    if (empty_inner) s += "<e/>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s;
}

}  // namespace

TEST(OfdPaths, NormaliseAndResolve) {
    EXPECT_EQ(pkg::normalize_path("Doc_0\\Pages\\Page_0\\Content.xml"), "Doc_0/Pages/Page_0/Content.xml");
    // Dot segments and doubled slashes vanish, and `..` takes the segment before it away.
    EXPECT_EQ(pkg::normalize_path("./Doc_0//Res/../Document.xml"), "Doc_0/Document.xml");
    // `..` at the root has nothing to remove and is dropped, so a path cannot climb out of the
    // package.
    EXPECT_EQ(pkg::normalize_path("../../OFD.xml"), "OFD.xml");
    // A relative reference starts from the folder of the part that holds it, not from the part
    // itself.
    EXPECT_EQ(pkg::resolve_ref("Doc_0/Document.xml", "Pages/Page_0/Content.xml"), "Doc_0/Pages/Page_0/Content.xml");
    // A leading slash starts from the package root instead.
    EXPECT_EQ(pkg::resolve_ref("OFD.xml", "/Doc_0/Document.xml"), "Doc_0/Document.xml");
    EXPECT_EQ(pkg::resolve_ref("OFD.xml", " Doc_0\\Document.xml "), "Doc_0/Document.xml");
    EXPECT_EQ(pkg::resolve_ref("Doc_0/PublicRes.xml", "Res"), "Doc_0/Res");
    // An empty reference gives the folder of the referring part.
    EXPECT_EQ(pkg::resolve_ref("Doc_0/Document.xml", ""), "Doc_0");
    // Here the first argument is already a folder, so its last segment is kept.
    EXPECT_EQ(pkg::resolve_in_dir("Doc_0/Res", "img.png"), "Doc_0/Res/img.png");
    EXPECT_EQ(pkg::resolve_in_dir("", "img.png"), "img.png");
    EXPECT_EQ(pkg::resolve_in_dir("Doc_0/Res", "/x/img.png"), "x/img.png");
}

TEST(OfdNumbers, ListsAndDeltas) {
    EXPECT_EQ(pkg::parse_numbers("0 0 210,297"), (std::vector<double>{0, 0, 210, 297}));
    // A token that is not a number is skipped and the rest of the list is still read. Later values
    // therefore move up one place.
    EXPECT_EQ(pkg::parse_numbers("1 x 2"), (std::vector<double>{1, 2}));
    EXPECT_EQ(pkg::parse_numbers("10 20 abc 40"), (std::vector<double>{10, 20, 40}));
    // Infinities, NaN and values too large for a double are dropped like words, while a bare
    // fraction and a plus sign are read.
    EXPECT_EQ(pkg::parse_numbers("inf nan 1e999 -.5 +3"), (std::vector<double>{-0.5, 3}));
    // The second argument caps how many deltas come back.
    EXPECT_EQ(pkg::parse_deltas(std::string_view("1 2 3 4 5"), 3), (std::vector<double>{1, 2, 3}));
    // `g count value` repeats a value. With x as the value the group yields nothing, and reading
    // goes on at 7.
    EXPECT_EQ(pkg::parse_deltas(std::string_view("g 2 x 7"), 5), (std::vector<double>{7}));
    // A group cut short loses its g, and the 1 is then read as a plain delta.
    EXPECT_EQ(pkg::parse_deltas(std::string_view("g 1"), 5), (std::vector<double>{1}));
    // Three times 2.5 from the group, then the plain 1.
    EXPECT_EQ(pkg::parse_deltas(std::string_view("g 3 2.5 1"), 4), (std::vector<double>{2.5, 2.5, 2.5, 1}));
    // A count too large for an integer still works as a repeat and is cut to the cap of 3.
    EXPECT_EQ(pkg::parse_deltas(std::string_view("g 99999999999999999999 1"), 3), (std::vector<double>{1, 1, 1}));
    EXPECT_TRUE(pkg::parse_deltas(std::nullopt, 3).empty());
    EXPECT_TRUE(pkg::parse_deltas(std::string_view("1 2"), 0).empty());
}

TEST(OfdXml, DepthTruncationAndNames) {
    EXPECT_TRUE(pkg::parse_xml(nested(256)).ok());
    // The self-closing element sits at level 257 and is still accepted, so the limit falls on
    // elements with a start tag of their own.
    EXPECT_TRUE(pkg::parse_xml(nested(256, true)).ok());
    auto deep = pkg::parse_xml(nested(257));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error(), "XML 嵌套超过 256 层，疑似恶意构造");

    // Input that ends with elements still open is read as if they were closed, so a cut-off part
    // keeps what it had.
    auto trunc = pkg::parse_xml("<a><b>");
    ASSERT_TRUE(trunc.ok()) << trunc.error();
    EXPECT_EQ((*trunc)->name, "a");
    ASSERT_EQ((*trunc)->children.size(), 1u);
    EXPECT_EQ((*trunc)->children[0]->name, "b");

    // A closing tag of the wrong name is an error, unlike one that is missing at the end.
    auto bad = pkg::parse_xml("<a></b>");
    ASSERT_FALSE(bad.ok());
    // Just the start is compared, because the position and the reason follow.
    EXPECT_EQ(bad.error().rfind("XML 解析失败（位置 ", 0), 0u) << bad.error();
    // A declaration with no root element is an error, not an empty tree.
    auto none = pkg::parse_xml("<?xml version=\"1.0\"?>  ");
    ASSERT_FALSE(none.ok());

    auto ns = pkg::parse_xml(R"(<ofd:Page xmlns:ofd="http://x" ofd:ID="3"/>)");
    ASSERT_TRUE(ns.ok());
    // Prefixes are cut from element and attribute names, and the xmlns declaration is not kept as
    // an attribute, which leaves ID alone.
    EXPECT_EQ((*ns)->name, "Page");
    ASSERT_EQ((*ns)->attributes.size(), 1u);
    EXPECT_EQ((*ns)->attributes[0], (std::pair<std::string, std::string>{"ID", "3"}));

    auto text = pkg::parse_xml("<a> x <![CDATA[<y>]]><b>in b</b> z </a>");
    ASSERT_TRUE(text.ok());
    // The element's own text and CDATA pieces are joined in order with their blanks; the child's
    // text stays with the child.
    EXPECT_EQ((*text)->text, " x <y> z ");
    EXPECT_EQ((*text)->children[0]->text, "in b");

    // A GBK-declared part decodes to its characters.
    std::string gbk = "<?xml version=\"1.0\" encoding=\"GB2312\"?><a>\xD6\xD0\xCE\xC4</a>";
    auto g = pkg::parse_xml(gbk);
    ASSERT_TRUE(g.ok()) << g.error();
    EXPECT_EQ((*g)->text, "中文");
}

namespace {

// Joins the attributes in the order they are stored, so a comparison also catches a changed order.
std::string attr_list(const pkg::XmlElement& e) {
    std::string s;
    for (const auto& [k, v] : e.attributes) s += (s.empty() ? "" : ",") + k + "=" + v;
    return s;
}

}  // namespace

TEST(OfdXml, MalformedAttributesAreSkippedOneByOne) {
    struct Case {
        const char* xml;
        const char* root_attrs;   // what the root keeps
        // Counted over the whole input, not just the root: in the row with `y=&amp;` one comes
        // from the root and one from the child.
        size_t skipped;           // attributes left out
        const char* child_attrs;  // what the first child keeps ("" when none)
    };
    // In the last row the unquoted matrix falls apart at its blanks: `CTM=1` and five loose
    // numbers make six skipped attributes.
    const Case cases[] = {
        {R"(<a x="1" y=2 z="3"/>)", "x=1,z=3", 1, ""},                       // unquoted value
        {R"(<a x="1" y z="3"/>)", "x=1,z=3", 1, ""},                         // name without a value
        {R"(<a x="1"y="2"/>)", "x=1,y=2", 0, ""},                            // no blank between two good ones
        {R"(<a 1x="1" z="3"/>)", "z=3", 1, ""},                              // not an XML name
        {R"(<a x="1" "junk" z="3"/>)", "x=1,z=3", 1, ""},                    // a stray quoted text
        {R"(<a x="1" =" 2" z="3"/>)", "x=1,z=3", 1, ""},                     // a value without a name
        {R"(<a b=1><c k="v"/>t</a>)", "", 1, "k=v"},                          // the children still read
        {R"(<a x='1' y=&amp; z='&lt;'><c k=v w="ok"/></a>)", "x=1,z=<", 2, "w=ok"},
        {R"(<a Boundary="0 0 10 10" CTM=1 0 0 1 0 0/>)", "Boundary=0 0 10 10", 6, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // Starts at zero for each row, so no count carries over.
        size_t skipped = 0;
        auto r = pkg::parse_xml(c.xml, &skipped);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(attr_list(**r), c.root_attrs);
        EXPECT_EQ(skipped, c.skipped);
        // An empty string means the row makes no claim about a child.
        if (*c.child_attrs) {
            ASSERT_FALSE((*r)->children.empty());
            EXPECT_EQ(attr_list(*(*r)->children[0]), c.child_attrs);
        }
    }
    // Well-formed input counts nothing; a broken tag structure still fails as a whole.
    size_t none = 0;
    ASSERT_TRUE(pkg::parse_xml(R"(<a x="1"><b y="2"/></a>)", &none).ok());
    EXPECT_EQ(none, 0u);
    EXPECT_FALSE(pkg::parse_xml(R"(<a x="1"></b>)").ok());
}

TEST(OfdPackage, PartWithABadAttributeStillLoads) {
    PkgDir d;
    auto parts = simple_ofd({"正文"});
    // Size has no quotes while Font after it does, so the checks below show that one is dropped
    // and the next one survives.
    find_part(parts, "Doc_0/Pages/Page_0/Content.xml")->data = page_xml(
        R"(<ofd:TextObject ID="9" Boundary="0 0 200 20" Size=4 Font="1"><ofd:TextCode X="20" Y="30">正文</ofd:TextCode></ofd:TextObject>)");
    auto doc = doc::load_document(d.write("bad-attr.ofd", parts), 2000);
    ASSERT_TRUE(doc.ok()) << doc.error();
    auto root = pkg::parse_part(doc->package, "Doc_0/Pages/Page_0/Content.xml");
    ASSERT_TRUE(root.ok()) << root.error();
    // Walks Page, Content, Layer, TextObject. The pointer is borrowed from the tree that `root`
    // holds.
    const auto* text = (*root)->children[0]->children[0]->children[0].get();
    EXPECT_EQ(text->name, "TextObject");
    EXPECT_EQ(pkg::attr(*text, "Size"), std::nullopt);
    EXPECT_EQ(pkg::attr(*text, "Font"), "1");
}

TEST(OfdPackage, FindsNamesWithoutRegardToCaseAndDecodesGbkNames) {
    PkgDir d;
    auto parts = simple_ofd({"你好"});
    // The name goes in as raw bytes with backslashes, and is looked up below in UTF-8 with forward
    // slashes.
    parts.push_back({"Doc_0\\Attach\\\xB8\xBD\xBC\xFE.txt", "gbk name"});  // 附件.txt in GBK
    auto p = d.write("a.ofd", parts);
    auto pk = pkg::open_package(p);
    ASSERT_TRUE(pk.ok()) << pk.error();
    EXPECT_TRUE(pkg::find_entry(*pk, "ofd.xml").has_value());
    EXPECT_TRUE(pkg::find_entry(*pk, "DOC_0/document.XML").has_value());
    EXPECT_TRUE(pk->by_name.count("Doc_0/Attach/附件.txt"));
    auto bytes = pkg::read_part(*pk, "Doc_0/Attach/附件.txt");
    ASSERT_TRUE(bytes.ok());
    ASSERT_TRUE(bytes->has_value());
    EXPECT_EQ(**bytes, "gbk name");
    // A missing part is a success holding no value, which lets callers tell it from a part that
    // could not be read.
    auto absent = pkg::read_part(*pk, "nope.xml");
    ASSERT_TRUE(absent.ok());
    EXPECT_FALSE(absent->has_value());
    // The doubled slash normalises to the same name, so both calls have to return the same tree.
    auto a = pkg::load_xml(*pk, "Doc_0//Document.xml");
    auto b = pkg::load_xml(*pk, "Doc_0/Document.xml");
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a->get(), b->get());  // cached once
}

TEST(OfdPackage, HostilePackagesAreRefusedWithTheirTexts) {
    PkgDir d;
    {
        std::vector<Part> many = simple_ofd({"x"});
        // simple_ofd supplies three parts and the loop fills up to 50001. The empty parts are
        // stored, not deflated.
        for (int i = 0; many.size() < 50001; ++i) many.push_back({"f/" + std::to_string(i), "", false});
        auto r = pkg::open_package(d.write("many.ofd", many));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "OFD 包内条目数 50001 超过上限 50000，已拒绝解析");
        // Exactly 50000 entries are still accepted.
        many.pop_back();
        EXPECT_TRUE(pkg::open_package(d.write("many-ok.ofd", many)).ok());
    }
    {
        auto parts = simple_ofd({"x"});
        parts.push_back({"Doc_0/a.xml", "<a/>"});
        // libzip keeps both names because they differ in case, but lookup ignores case and could
        // not tell them apart. The error names the second one.
        parts.push_back({"DOC_0/A.XML", "<a/>"});
        auto r = pkg::open_package(d.write("case.ofd", parts));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "OFD 包内存在重复条目（规范化或大小写后重名）：DOC_0/A.XML，已拒绝解析");
    }
    {
        auto parts = simple_ofd({"x"});
        // A megabyte of one letter deflates to about a thousandth of its size. The package still
        // opens; the ratio is judged when the part is read.
        parts.push_back({"Doc_0/bomb.xml", std::string(1 << 20, 'a')});
        auto pk = pkg::open_package(d.write("ratio.ofd", parts));
        ASSERT_TRUE(pk.ok());
        auto r = pkg::read_part(*pk, "Doc_0/bomb.xml");
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find("Doc_0/bomb.xml 实际压缩比"), std::string::npos) << r.error();
    }
    {
        auto parts = simple_ofd({"x"});
        // One byte over the limit. Zeros pack just as tightly as the letters above, yet the size
        // text is expected, so the size limit is reported ahead of the ratio.
        parts.push_back({"Doc_0/big.bin", std::string(pkg::kMaxPartBytes + 1, '\0')});
        auto pk = pkg::open_package(d.write("big.ofd", parts));
        ASSERT_TRUE(pk.ok());
        auto r = pkg::read_part(*pk, "Doc_0/big.bin");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Doc_0/big.bin 解压后超过上限 100.0 MB，已中止（疑似压缩炸弹）");
    }
    {
        auto parts = simple_ofd({"x"});
        find_part(parts, "Doc_0/Document.xml")->data = nested(257);
        auto r = doc::load_document(d.write("deep.ofd", parts), 2000);
        ASSERT_FALSE(r.ok());
        // The part name is put in front of the parser's own message.
        EXPECT_EQ(r.error(), "Doc_0/Document.xml: XML 嵌套超过 256 层，疑似恶意构造");
    }
    {
        std::vector<Part> parts{{"OFD.xml", ofd_xml("")}, {"Doc_0/Document.xml", document_xml(0)}};
        auto r = doc::load_document(d.write("noroot.ofd", parts), 2000);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "OFD.xml 缺少 DocRoot");
    }
    {
        // None of the declared pages has a part in the package. The count alone decides: 2001 is
        // refused, and 2000 loads even though the page parts are absent.
        std::vector<Part> parts{{"OFD.xml", ofd_xml()}, {"Doc_0/Document.xml", document_xml(2001)}};
        auto r = doc::load_document(d.write("pages.ofd", parts), 2000);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "该 OFD 声明 2001 页，超过 2000 页上限，已拒绝解析（正常招标文件不会到这个量级）");
        find_part(parts, "Doc_0/Document.xml")->data = document_xml(2000);
        auto ok = doc::load_document(d.write("pages-ok.ofd", parts), 2000);
        ASSERT_TRUE(ok.ok()) << ok.error();
        EXPECT_EQ(ok->pages.size(), 2000u);
    }
    {
        auto r = pkg::open_package(d.write("noofd.ofd", {{"a.xml", "<a/>"}}));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "不是有效的 OFD 文件：缺少 OFD.xml");
        // A file that opens but is not a ZIP gets another text than a path that does not exist.
        ofd_test::write_file(d.dir / "plain.ofd", "not a zip");
        auto z = pkg::open_package(d.dir / "plain.ofd");
        ASSERT_FALSE(z.ok());
        EXPECT_EQ(z.error(), "不是有效的 OFD 文件（OFD 应为 ZIP 包，可能已损坏）");
        auto m = pkg::open_package(d.dir / "missing.ofd");
        ASSERT_FALSE(m.ok());
        // The reason from the system follows this prefix, so it is left out of the comparison.
        EXPECT_EQ(m.error().rfind("打开 OFD 失败: ", 0), 0u);
    }
}
