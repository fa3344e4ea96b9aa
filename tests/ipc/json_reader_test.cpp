// Golden texts of the strict JSON reader: every message form, positions,
// record forms, nesting limit.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include "json/json_read.hpp"
#include "json/json_write.hpp"
#include "util/utf8.hpp"

namespace tdl = telka_desktop_lib;
namespace json = telka_desktop_lib::ipc::json;

namespace rt {

struct Cite {
    std::string kind;
    std::string quote;
};
VORLA_JSON_RECORD(Cite, "Cite", json::def("kind", &Cite::kind), json::def("quote", &Cite::quote))

struct Fact {
    std::string key, label, value, raw;
    std::optional<uint32_t> anchor;
    std::string source, otherValue;
};
VORLA_JSON_RECORD(Fact, "Fact", json::def("key", &Fact::key), json::def("label", &Fact::label),
                  json::def("value", &Fact::value), json::def("raw", &Fact::raw), json::def("anchor", &Fact::anchor),
                  json::def("source", &Fact::source), json::def("otherValue", &Fact::otherValue))

struct RawItem {
    nlohmann::json title, content, source_page, source_quote;
    std::optional<nlohmann::json> score, weight;
};
VORLA_JSON_RECORD(RawItem, "RawItem", json::def("title", &RawItem::title), json::def("content", &RawItem::content),
                  json::def("source_page", &RawItem::source_page).also("sourcePage"),
                  json::def("source_quote", &RawItem::source_quote).also("sourceQuote"),
                  json::def("score", &RawItem::score), json::def("weight", &RawItem::weight))

// Six required members: short arrays name the element count.
struct CertInput {
    std::string name;
    std::string certNo;
    std::optional<std::string> issuer;
    std::optional<std::string> validUntil;
    int64_t companyId = 0;
    std::string remark;
};
VORLA_JSON_RECORD(CertInput, "CertInput", json::req("name", &CertInput::name), json::req("certNo", &CertInput::certNo),
                  json::req("issuer", &CertInput::issuer), json::req("validUntil", &CertInput::validUntil),
                  json::req("companyId", &CertInput::companyId), json::req("remark", &CertInput::remark))

struct One {
    std::string a;
};
VORLA_JSON_RECORD(One, "Raw", json::req("a", &One::a))

enum class Policy { KeepMine, UseTheirs, Duplicate };
VORLA_JSON_ENUM(Policy, W{"keepMine", Policy::KeepMine}, W{"useTheirs", Policy::UseTheirs},
                W{"duplicate", Policy::Duplicate})
enum class Two { A, B };
VORLA_JSON_ENUM(Two, W{"a", Two::A}, W{"b", Two::B})

}  // namespace rt

template <class T>
std::string text_error(const std::string& text) {
    auto r = json::read_text<T>(text);
    return r.ok() ? std::string("<ok>") : r.error();
}

template <class T>
std::string value_error(const std::string& text) {
    json::Reader r(text, json::Source::Value);
    T v{};
    auto st = json::read_value(r, v);
    return st.ok() ? std::string("<ok>") : st.error();
}

TEST(JsonReader, ScalarMessagesFromArgumentValues) {
    struct Case {
        std::string text;
        std::string want;
    };
    // i64
    for (auto [text, want] : std::vector<Case>{
             {"null", "invalid type: null, expected i64"},
             {"\"12\"", "invalid type: string \"12\", expected i64"},
             {"1.5", "invalid type: floating point `1.5`, expected i64"},
             {"7.0", "invalid type: floating point `7.0`, expected i64"},
             {"1e3", "invalid type: floating point `1000.0`, expected i64"},
             {"-0", "invalid type: floating point `-0.0`, expected i64"},
             {"true", "invalid type: boolean `true`, expected i64"},
             {"[1]", "invalid type: sequence, expected i64"},
             {"{}", "invalid type: map, expected i64"},
             {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
             {"18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected i64"},
             {"-9223372036854775808", "<ok>"},
             {"42", "<ok>"},
         }) {
        EXPECT_EQ(value_error<int64_t>(text), want) << text;
    }
    for (auto [text, want] : std::vector<Case>{
             {"4294967295", "<ok>"},
             {"4294967296", "invalid value: integer `4294967296`, expected u32"},
             {"-1", "invalid value: integer `-1`, expected u32"},
             {"\"7\"", "invalid type: string \"7\", expected u32"},
         }) {
        EXPECT_EQ(value_error<uint32_t>(text), want) << text;
    }
    EXPECT_EQ(value_error<std::string>("null"), "invalid type: null, expected a string");
    EXPECT_EQ(value_error<std::string>("5"), "invalid type: integer `5`, expected a string");
    EXPECT_EQ(value_error<std::string>("\"a\\\"b\\n\""), "<ok>");
    EXPECT_EQ(value_error<bool>("1"), "invalid type: integer `1`, expected a boolean");
    EXPECT_EQ(value_error<double>("\"x\""), "invalid type: string \"x\", expected f64");
    EXPECT_EQ(value_error<std::vector<int64_t>>("null"), "invalid type: null, expected a sequence");
    EXPECT_EQ(value_error<std::vector<int64_t>>("[1,null]"), "invalid type: null, expected i64");
    EXPECT_EQ(value_error<std::optional<int64_t>>("null"), "<ok>");
    EXPECT_EQ(value_error<std::optional<int64_t>>("\"1\""), "invalid type: string \"1\", expected i64");
}

TEST(JsonReader, RecordTextsOfArguments) {
    EXPECT_EQ(value_error<rt::CertInput>("\"abc\""), "invalid type: string \"abc\", expected struct CertInput");
    EXPECT_EQ(value_error<rt::CertInput>("[\"a\",\"b\"]"), "invalid length 2, expected struct CertInput with 6 elements");
    EXPECT_EQ(value_error<rt::CertInput>("[]"), "invalid length 0, expected struct CertInput with 6 elements");
    EXPECT_EQ(value_error<rt::One>("[]"), "invalid length 0, expected struct Raw with 1 element");
    EXPECT_EQ(value_error<rt::One>("[\"x\",\"y\"]"), "invalid length 2, expected fewer elements in array");
    EXPECT_EQ(value_error<rt::CertInput>("{\"certNo\":\"1\"}"), "missing field `name`");
    // Optional members may be missing in object form.
    EXPECT_EQ(value_error<rt::CertInput>(R"({"certNo":"1","companyId":3,"name":"n","remark":""})"), "<ok>");
    // The first bad member in key order decides.
    EXPECT_EQ(value_error<rt::CertInput>(R"({"certNo":1,"companyId":"3","name":"n","remark":""})"),
              "invalid type: integer `1`, expected a string");
    EXPECT_EQ(value_error<rt::CertInput>("null"), "invalid type: null, expected struct CertInput");
}

TEST(JsonReader, ReadsRecordsInBothForms) {
    auto a = json::read_text<rt::CertInput>(R"(["n","c",null,"2025-01-01",9,"r"])");
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(a->name, "n");
    EXPECT_FALSE(a->issuer.has_value());
    EXPECT_EQ(a->validUntil.value_or(""), "2025-01-01");
    EXPECT_EQ(a->companyId, 9);

    auto b = json::read_text<rt::CertInput>(R"({"remark":"r","name":"n","extra":{"deep":[1,2,{"x":null}]},
        "companyId":9,"certNo":"c"})");
    ASSERT_TRUE(b.ok()) << b.error();
    EXPECT_EQ(b->certNo, "c");
    EXPECT_FALSE(b->validUntil.has_value());

    // A key spelled with an escape matches the key it spells.
    auto c = json::read_text<rt::Cite>(R"({"\u006bind":"k"})");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->kind, "k");
    EXPECT_EQ(c->quote, "");
}

TEST(JsonReader, RawItemRules) {
    auto r = json::read_text<std::vector<rt::RawItem>>(
        R"([{"title":"资格要求","sourcePage":12},{"Title":"x","score":null,"weight":0},["a","b",5],{"title":{"k":[1]}}])");
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->size(), 4u);
    EXPECT_EQ((*r)[0].title, "资格要求");
    EXPECT_EQ((*r)[0].source_page, 12);
    EXPECT_TRUE((*r)[0].content.is_null());
    EXPECT_FALSE((*r)[0].score.has_value());
    EXPECT_TRUE((*r)[1].title.is_null());
    EXPECT_FALSE((*r)[1].score.has_value());
    ASSERT_TRUE((*r)[1].weight.has_value());
    EXPECT_EQ(*(*r)[1].weight, 0);
    EXPECT_EQ((*r)[2].source_page, 5);
    EXPECT_EQ((*r)[3].title["k"][0], 1);

    EXPECT_EQ(text_error<std::vector<rt::RawItem>>(R"([{"source_page":1,"sourcePage":2}])"),
              "duplicate field `source_page` at line 1 column 30");
    EXPECT_EQ(text_error<std::vector<rt::RawItem>>(R"([[1,2,3,4,5,6,7]])"), "trailing characters at line 1 column 15");
}

TEST(JsonReader, TextMessagesCarryPositions) {
    struct Case {
        std::string text;
        std::string want;
    };
    for (auto [text, want] : std::vector<Case>{
             {R"([{"kind":"a","quote":12}])", "invalid type: integer `12`, expected a string at line 1 column 23"},
             {"null", "invalid type: null, expected a sequence at line 1 column 4"},
             {"", "EOF while parsing a value at line 1 column 0"},
             {"[]", "<ok>"},
             {"[{\"kind\":null}]", "invalid type: null, expected a string at line 1 column 13"},
             {"[\n  {\"kind\":\"a\"},\n  {\"quote\": true}\n]", "invalid type: boolean `true`, expected a string at line 3 column 16"},
             {"[1]", "invalid type: integer `1`, expected struct Cite at line 1 column 2"},
             {"[{\"kind\":\"a\"} {}]", "expected `,` or `]` at line 1 column 15"},
             {"[{\"kind\":\"a\"},]", "trailing comma at line 1 column 15"},
             {"[{\"kind\" \"a\"}]", "expected `:` at line 1 column 10"},
             {"[{\"kind\":\"a\",}]", "trailing comma at line 1 column 14"},
             {"[{kind:1}]", "key must be a string at line 1 column 3"},
             {"[{\"kind\":\"a", "EOF while parsing a string at line 1 column 11"},
             {"[{\"kind\":\"a\"}", "EOF while parsing a list at line 1 column 13"},
             {"[{\"kind\":\"a\"", "EOF while parsing an object at line 1 column 12"},
             {"[{\"kind\":\"\\x\"}]", "invalid escape at line 1 column 12"},
             {"[{\"kind\":\"a\"}] x", "trailing characters at line 1 column 16"},
             {"[{\"kind\":nul}]", "expected ident at line 1 column 13"},
             {"[{\"kind\":01}]", "invalid number at line 1 column 11"},
             {"[{\"x\":1e999}]", "number out of range at line 1 column 11"},
             {"[{\"x\":[1,{\"y\":[]}],\"kind\":\"k\"}]", "<ok>"},
             {"[{\"kind\":\"a\x01\"}]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
         }) {
        EXPECT_EQ(text_error<std::vector<rt::Cite>>(text), want) << text;
    }
}

TEST(JsonReader, FactAnchorRange) {
    struct Case {
        std::string anchor;
        std::string want;
    };
    for (auto [anchor, want] : std::vector<Case>{
             {"4294967295", "<ok>"},
             {"null", "<ok>"},
             {"4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
             {"-1", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
             {"7.0", "invalid type: floating point `7.0`, expected u32 at line 1 column 14"},
             {"\"7\"", "invalid type: string \"7\", expected u32 at line 1 column 14"},
         }) {
        EXPECT_EQ(text_error<std::vector<rt::Fact>>("[{\"anchor\":" + anchor + "}]"), want) << anchor;
    }
    auto f = json::read_text<std::vector<rt::Fact>>(R"([{"otherValue":"","extra":1}])");
    ASSERT_TRUE(f.ok());
    EXPECT_EQ((*f)[0].otherValue, "");
    EXPECT_FALSE((*f)[0].anchor.has_value());
}

TEST(JsonReader, NestingLimit) {
    // 127 levels of kept value inside the list are fine; the 128th fails.
    auto nest = [](int levels) {
        std::string s = "[{\"title\":";
        for (int i = 0; i < levels; ++i) s += "[";
        s += "1";
        for (int i = 0; i < levels; ++i) s += "]";
        return s + "}]";
    };
    EXPECT_EQ(text_error<std::vector<rt::RawItem>>(nest(125)), "<ok>");
    EXPECT_EQ(text_error<std::vector<rt::RawItem>>(nest(126)), "recursion limit exceeded at line 1 column 136");
    // Skipped values do not count, and no depth exhausts the stack.
    std::string deep = "[{\"skip\":";
    for (int i = 0; i < 200000; ++i) deep += "[";
    for (int i = 0; i < 200000; ++i) deep += "]";
    deep += ",\"kind\":\"k\"}]";
    EXPECT_EQ(text_error<std::vector<rt::Cite>>(deep), "<ok>");
    std::string unclosed(500000, '[');
    EXPECT_NE(text_error<nlohmann::json>(unclosed).find("recursion limit exceeded"), std::string::npos);
}

// Whole documents from outside texts: nesting is refused before nlohmann builds
// (and later copies) the document; every other text parses as nlohmann reads it.
TEST(JsonDocument, NestingRefusedBeforeTheDocumentIsBuilt) {
    auto arrays = [](int levels, const std::string& inner = "1") {
        return std::string(size_t(levels), '[') + inner + std::string(size_t(levels), ']');
    };
    struct Case {
        std::string name, text, error;  // error "" = parses
    };
    const Case cases[] = {
        {"127 levels", arrays(127), ""},
        {"128 levels", arrays(128), "recursion limit exceeded at line 1 column 128"},
        {"objects count too", "{\"a\":" + arrays(126) + "}", ""},
        {"objects at the limit", "{\"a\":" + arrays(127) + "}", "recursion limit exceeded at line 1 column 132"},
        {"brackets in strings", "[\"" + std::string(5000, '[') + "\"]", ""},
        {"escaped quote keeps the string open", "[\"\\\"" + std::string(5000, '{') + "\"]", ""},
        {"position on a later line", "{\n  \"data\": " + arrays(200), "recursion limit exceeded at line 2 column 137"},
        {"a million arrays", arrays(1000000), "recursion limit exceeded at line 1 column 128"},
        {"many shallow siblings", "[" + [] { std::string s; for (int i = 0; i < 10000; ++i) s += "[[1]],"; return s; }() + "0]", ""},
    };
    for (const auto& c : cases) {
        auto d = json::parse_document(c.text);
        auto o = json::parse_ordered_document(c.text);
        auto x = json::parse_or_discarded(c.text);
        if (c.error.empty()) {
            ASSERT_TRUE(d.ok()) << c.name << ": " << d.error();
            ASSERT_TRUE(o.ok()) << c.name;
            EXPECT_EQ(d.value(), nlohmann::json::parse(c.text)) << c.name;
            EXPECT_FALSE(x.is_discarded()) << c.name;
        } else {
            EXPECT_EQ(d.ok() ? "<ok>" : d.error(), c.error) << c.name;
            EXPECT_EQ(o.ok() ? "<ok>" : o.error(), c.error) << c.name;
            EXPECT_TRUE(x.is_discarded()) << c.name;
        }
    }
    // Faulty texts keep the parser's own message; the ordered form keeps member order.
    auto bad = json::parse_document("{\"a\": }");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("parse error"), std::string::npos) << bad.error();
    EXPECT_TRUE(json::parse_or_discarded("{\"a\": }").is_discarded());
    // A reply of Chinese words where a value belongs: the parser stops inside the first character, and
    // its message quotes no part of one (the window would show a replacement character).
    for (const char* reply : {"{\"name\": 某公司}", "{\"name\": \"某公司\", 注册资本}"}) {
        auto zh = json::parse_document(reply);
        ASSERT_FALSE(zh.ok()) << reply;
        EXPECT_TRUE(tdl::util::utf8_valid(zh.error())) << zh.error();
        EXPECT_NE(zh.error().find("parse error"), std::string::npos) << zh.error();
    }
    auto ordered = json::parse_ordered_document(R"({"z":1,"a":2})");
    ASSERT_TRUE(ordered.ok());
    EXPECT_EQ(ordered.value().dump(), R"({"z":1,"a":2})");
}

TEST(JsonReader, Enumerations) {
    EXPECT_EQ(value_error<rt::Policy>("\"keepMine\""), "<ok>");
    EXPECT_EQ(value_error<rt::Policy>("\"keepmine\""),
              "unknown variant `keepmine`, expected one of `keepMine`, `useTheirs`, `duplicate`");
    EXPECT_EQ(value_error<rt::Two>("\"c\""), "unknown variant `c`, expected `a` or `b`");
    EXPECT_EQ(value_error<rt::Policy>("{\"duplicate\":null}"), "<ok>");
    EXPECT_EQ(value_error<rt::Policy>("{\"duplicate\":1}"), "invalid type: integer `1`, expected unit");
    EXPECT_EQ(value_error<rt::Policy>("{\"a\":null,\"b\":null}"), "invalid value: map, expected map with a single key");
    EXPECT_EQ(value_error<rt::Policy>("3"), "invalid type: integer `3`, expected string or map");
    json::Reader r("{\"useTheirs\":null}", json::Source::Value);
    rt::Policy p{};
    ASSERT_TRUE(json::read_value(r, p).ok());
    EXPECT_EQ(p, rt::Policy::UseTheirs);
}

TEST(JsonWriter, NumberAndStringText) {
    struct Case {
        double v;
        std::string want;
    };
    for (auto [v, want] : std::vector<Case>{{0.0, "0.0"},
                                            {-0.0, "-0.0"},
                                            {1.0, "1.0"},
                                            {0.5, "0.5"},
                                            {1.0 / 3, "0.3333333333333333"},
                                            {100000.0, "100000.0"},
                                            {1e16, "1e16"},
                                            {1e15, "1000000000000000.0"},
                                            {1.5e-7, "1.5e-7"},
                                            {0.0001, "0.0001"},
                                            {1.2345e30, "1.2345e30"},
                                            {std::nan(""), "null"},
                                            {HUGE_VAL, "null"}}) {
        EXPECT_EQ(json::number_text(v), want);
    }
    EXPECT_EQ(json::string_to_json_body("a\"b\n\x01中/"), "\"a\\\"b\\n\\u0001中/\"");
    EXPECT_EQ(json::string_to_json_body(std::string("x\xff", 2)), "\"x\xEF\xBF\xBD\"");
}

// Text goes out in runs: plain ASCII and well-formed UTF-8 of every length pass
// unchanged, each malformed byte becomes U+FFFD, controls and quotes are escaped.
TEST(JsonWriter, StringRunsAroundMalformedBytes) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string in, want;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"招标文件第1章", "\"招标文件第1章\""},
        {"\xC2\xA9\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x9F\x98\x80",
         "\"\xC2\xA9\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x9F\x98\x80\""},
        {"中\xE4\xB8", "\"中" + fffd + fffd + "\""},                  // cut short at the end
        {"\xE4\xB8" "a", "\"" + fffd + fffd + "a\""},                    // cut short before ASCII
        {"\xE0\x80\x80", "\"" + fffd + fffd + fffd + "\""},             // overlong
        {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},             // surrogate
        {"\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},  // past U+10FFFF
        {"\x80中", "\"" + fffd + "中\""},
        {"a\"中\\\t\x7f\x1f", "\"a\\\"中\\\\\\t\x7f\\u001f\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json::string_to_json_body(c.in), c.want) << c.in;
}

TEST(JsonWriter, RecordsInDeclaredOrderAndRoundTrip) {
    rt::CertInput c{"名称", "No.1", std::nullopt, "2026-01-01", -5, "a\tb"};
    std::string text = json::to_text(c);
    EXPECT_EQ(text, R"({"name":"名称","certNo":"No.1","issuer":null,"validUntil":"2026-01-01","companyId":-5,"remark":"a\tb"})");
    auto back = json::read_text<rt::CertInput>(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(json::to_text(*back), text);
    std::vector<std::optional<int64_t>> v{1, std::nullopt, -3};
    EXPECT_EQ(json::to_text(v), "[1,null,-3]");
    EXPECT_EQ(json::to_text(rt::Policy::UseTheirs), "\"useTheirs\"");
}

// A text written in pieces: the pieces joined are the text written whole, each
// piece but the last is at least the chunk long, and a sink that refuses a piece
// gets no later one and makes finish() fail.
TEST(JsonWriter, PiecesJoinToTheWholeText) {
    std::map<std::string, std::vector<std::string>> value;
    for (int i = 0; i < 40; ++i) value["k" + std::to_string(i)] = {"第" + std::to_string(i) + "页\n\"引号\"", std::string(i * 7, 'x')};
    const std::string whole = json::to_text(value);
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{100}, size_t{4096}, size_t{1} << 20}) {
        std::vector<std::string> pieces;
        json::Writer w([&](std::string_view p) {
            pieces.emplace_back(p);
            return true;
        }, chunk);
        json::write_value(w, value);
        ASSERT_TRUE(w.finish()) << chunk;
        std::string joined;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i + 1 < pieces.size()) {
                EXPECT_GE(pieces[i].size(), chunk) << chunk;
            }
            joined += pieces[i];
        }
        EXPECT_EQ(joined, whole) << chunk;
        EXPECT_EQ(pieces.size() > 1, chunk < whole.size()) << chunk;
        EXPECT_TRUE(w.text().empty());
    }
    int calls = 0;
    json::Writer refusing([&](std::string_view) { return ++calls > 1 ? true : false; }, 16);
    json::write_value(refusing, value);
    EXPECT_FALSE(refusing.finish());
    EXPECT_EQ(calls, 1);
}
