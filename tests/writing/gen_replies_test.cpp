// Readers of the lists in the model's generation replies: defaults, raw values,
// strict text members, duplicate keys and the array form.
#include <gtest/gtest.h>

#include "json/json_read.hpp"
#include "store/writing/gen_replies.hpp"

namespace store = telka_desktop_lib::store;
namespace ipcjson = telka_desktop_lib::ipc::json;
using nlohmann::json;

namespace gen_replies_test {

// Runs the three list readers for questions, revision targets and answers on literal JSON and
// checks what each accepts. A small template builds a Reader over the text and passes it to the
// chosen parse function, so the tests differ only in input and expectation. Raw members come back
// as unconverted JSON for the caller to judge, while text members must be real strings. Any
// failure makes the whole list fail with an error text.
template <class F>
auto read_list(const std::string& text, F fn) {
    ipcjson::Reader r(text);
    return fn(r);
}

auto questions(const std::string& t) { return read_list(t, store::fillq::parse_raw_questions); }
auto targets(const std::string& t) { return read_list(t, store::revise::parse_raw_targets); }
auto answers(const std::string& t) { return read_list(t, store::fillfact::parse_raw_answers); }

}  // namespace gen_replies_test

using namespace gen_replies_test;

TEST(GenReplies, EmptyObjectsTakeTheirDefaults) {
    auto q = questions("[{}]");
    ASSERT_TRUE(q.ok()) << q.error();
    ASSERT_EQ(q->size(), 1u);
    // A missing raw member becomes JSON null, a missing text member an empty string and a missing
    // ids list an empty list.
    EXPECT_TRUE((*q)[0].id.is_null());
    EXPECT_TRUE((*q)[0].ids.empty());
    EXPECT_EQ((*q)[0].question, "");
    EXPECT_EQ((*q)[0].kind, "");
    EXPECT_EQ((*q)[0].suggestion, "");
    EXPECT_EQ((*q)[0].hint, "");
    auto t = targets(" [ {} ] ");
    ASSERT_TRUE(t.ok());
    EXPECT_TRUE((*t)[0].idx.is_null() && (*t)[0].reason.is_null() && (*t)[0].how.is_null());
    auto a = answers("[{}]");
    ASSERT_TRUE(a.ok());
    EXPECT_TRUE((*a)[0].id.is_null());
}

TEST(GenReplies, RawValuesAreKeptForTheCaller) {
    // Nothing inside ids is converted or dropped, not even the null, and the unknown nested member
    // is skipped without error.
    auto q = questions(R"([{"id": "#3", "ids": [4, "5", null], "extra": {"deep": [1, 2]}}])");
    ASSERT_TRUE(q.ok()) << q.error();
    EXPECT_EQ((*q)[0].id, json("#3"));
    ASSERT_EQ((*q)[0].ids.size(), 3u);
    EXPECT_EQ((*q)[0].ids[0], json(4));
    EXPECT_EQ((*q)[0].ids[1], json("5"));
    EXPECT_TRUE((*q)[0].ids[2].is_null());
    // An explicit null is fine for a raw member, and 2.5 is not rounded or refused here. Bad
    // section numbers are dropped later, in revise::parse_plan.
    auto t = targets(R"([{"how": null, "idx": 2.5}])");
    ASSERT_TRUE(t.ok());
    EXPECT_EQ((*t)[0].idx, json(2.5));
    auto a = answers(R"([{"id": "#12", "value": "七层", "quote": "地上七层"}])");
    ASSERT_TRUE(a.ok());
    EXPECT_EQ((*a)[0].id, json("#12"));
    EXPECT_EQ((*a)[0].quote, "地上七层");
}

TEST(GenReplies, TextMembersAreStrict) {
    // Null is not the same as absent: leaving question out gives an empty string, but writing null
    // fails. The ids list is equally strict about being an array, though not about its elements.
    for (const char* bad : {R"([{"question": null}])", R"([{"kind": 3}])", R"([{"hint": true}])",
                            R"([{"suggestion": []}])", R"([{"ids": null}])", R"([{"ids": "3"}])"}) {
        auto q = questions(bad);
        EXPECT_FALSE(q.ok()) << bad;
    }
    EXPECT_FALSE(answers(R"([{"value": null}])").ok());
    auto q = questions(R"([{"question": null}])");
    EXPECT_NE(q.error().find("invalid type: null"), std::string::npos) << q.error();
    EXPECT_NE(q.error().find(" at line 1 column"), std::string::npos) << q.error();
}

TEST(GenReplies, ScalarsAndNonArraysFail) {
    EXPECT_FALSE(questions("{}").ok());
    EXPECT_FALSE(questions("[null]").ok());
    EXPECT_FALSE(targets("[3]").ok());
    EXPECT_FALSE(answers("[true]").ok());
    // Input that ends in the middle of an object fails as a whole, with no partial list.
    EXPECT_FALSE(questions("[{\"id\": 1").ok());
}

TEST(GenReplies, UnknownAndCapitalisedKeysAreIgnored) {
    // Keys are compared with exact case, so Question is just an unknown key and does not count as
    // a repeat of question.
    auto q = questions(R"([{"Question": "大写", "question": "小写"}, {"Question": "只有大写"}])");
    ASSERT_TRUE(q.ok()) << q.error();
    EXPECT_EQ((*q)[0].question, "小写");
    EXPECT_EQ((*q)[1].question, "");
}

TEST(GenReplies, RepeatedKeysFailNamingTheKey) {
    // A repeated key is an error here, whereas a plain nlohmann parse would quietly keep the last
    // value.
    auto q = questions(R"([{"hint": "a", "hint": "b"}])");
    ASSERT_FALSE(q.ok());
    EXPECT_NE(q.error().find("duplicate field `hint`"), std::string::npos) << q.error();
}

TEST(GenReplies, ArrayFormFillsByPosition) {
    // The positions are idx, reason, how. A short array leaves the rest at their defaults, but a
    // fourth element is an error.
    auto t = targets(R"([[1, "a", "b"], [1]])");
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_EQ((*t)[0].idx, json(1));
    EXPECT_EQ((*t)[0].reason, json("a"));
    EXPECT_EQ((*t)[0].how, json("b"));
    EXPECT_TRUE((*t)[1].reason.is_null() && (*t)[1].how.is_null());
    EXPECT_FALSE(targets(R"([[1, "a", "b", "c"]])").ok());
    // The order for questions is id, ids, question, kind, suggestion, hint, so reordering the
    // members of that record would change what an array reply means.
    auto q = questions(R"([[7, [8], "问", "param", "3", "提示"]])");
    ASSERT_TRUE(q.ok()) << q.error();
    EXPECT_EQ((*q)[0].id, json(7));
    EXPECT_EQ((*q)[0].kind, "param");
    EXPECT_EQ((*q)[0].hint, "提示");
}
