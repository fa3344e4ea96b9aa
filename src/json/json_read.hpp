// The strict JSON reader shared by command arguments, stored JSON texts and
// model replies. It reads straight from the text into typed values (no
// intermediate document), with fixed message texts:
//   "invalid type: <found>, expected <expected>", "invalid value: …",
//   "invalid length <n>, expected struct X with N elements", "missing field `k`",
//   "duplicate field `k`", "unknown variant `w`, expected one of `a`, `b`, `c`",
//   "recursion limit exceeded", "trailing characters", syntax texts.
// Reads from text end every message with " at line L column C" (column in bytes,
// at the point where reading stopped); reads of command arguments carry none.
//
// Declaring a record readable (object form or array form in declared order):
//
//   struct CertInput { std::string name; std::optional<std::string> expireDate; };
//   VORLA_JSON_RECORD(CertInput, "CertInput",
//       json::req("name", &CertInput::name),
//       json::req("expireDate", &CertInput::expireDate));
//
// `req` fields must be given (a std::optional member may be missing in object
// form and then reads as absent); `def` fields take the member's initial value
// when missing. A record with at least one `req` field names itself
// "struct X with N elements" when an array is too short; one made only of `def`
// fields reads a short array or an empty object as defaults. The macro goes in
// the record's own namespace (it is found by argument-dependent lookup). The same
// declaration serves the writer (json_write.hpp).
//
// A record used from a header is declared there and defined in one .cpp, so its
// reader and writer are compiled once instead of in every file that uses it:
//
//   // company.hpp                          // company.cpp (includes json_write.hpp)
//   VORLA_JSON_DECLARE(Cert)                 VORLA_JSON_DEFINE(Cert, "Cert", json::req(…), …)
//
// VORLA_JSON_DECLARE_WRITE / VORLA_JSON_DEFINE_WRITE do the same for a record
// that is only ever written.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "util/result.hpp"

namespace telka_desktop_lib::ipc::json {

// Where the text came from: a stored text or model reply (messages carry their
// position, a surplus array element is "trailing characters") or a command
// argument value (no position; surplus elements give "invalid length …").
enum class Source { Text, Value };

// Nesting levels a read may open; the 128th fails with "recursion limit exceeded".
inline constexpr int kMaxDepth = 128;

// A JSON number as the text spelled it.
struct Number {
    enum Kind { U64, I64, F64 } kind = U64;
    uint64_t u = 0;
    int64_t i = 0;
    double f = 0;
};

// Text of a float as messages and the writer print it (shortest round trip,
// "1.0", "1e30", "1.5e-7").
std::string format_f64(double v);
// "integer `5`", "floating point `1.5`", "string \"abc\"", "boolean `true`", "null".
std::string describe_number(const Number& n);
std::string describe_string(std::string_view s);

class Reader {
public:
    explicit Reader(std::string_view text, Source src = Source::Text) : t_(text), src_(src) {}

    Source source() const { return src_; }
    size_t offset() const { return i_; }
    // Moves back or forth to an offset the reader has already passed (values of an
    // argument object are revisited in key order).
    void seek(size_t offset) { i_ = offset; }
    std::string_view text() const { return t_; }

    // Skips blanks; the next byte, or -1 at the end.
    int peek();
    // A failure message with the position suffix of a text read; `at_peek` counts
    // the byte about to be read as reached.
    Err fail(std::string msg, bool at_peek = false) const;
    Err fail_at(size_t offset, std::string msg) const;

    // The wrong-kind failure: consumes a scalar to name it ("integer `12`"),
    // leaves an array or object in place ("sequence", "map").
    Err invalid_type(std::string_view expected);
    Err invalid_value(const std::string& found, std::string_view expected) const;
    // A failure placed just behind the last key read (before its colon).
    Err fail_after_key(std::string msg) const;

    // Scalars; the caller has peeked the first byte.
    Status parse_null();                  // "null"
    Result<bool> parse_bool();            // "true"/"false"
    Result<Number> parse_number();        // '-' or digit
    Status parse_string(std::string& out);  // '"'

    // Arrays: after peek()=='[', begin; then next() answers whether an element follows.
    Status array_begin();
    Result<bool> array_next(bool first);
    // After the expected elements: ']' closes; more elements fail (text: "trailing
    // characters"; argument value: "invalid length <all>, expected fewer elements in array").
    Status array_end(size_t read_so_far);

    // Objects: after peek()=='{', begin; then next_key() gives each key (colon consumed).
    Status object_begin();
    Result<bool> object_next_key(bool first, std::string& key);
    void object_end() { --depth_; }

    // Skips one well-formed value of any size and depth (not counted against the limit).
    Status skip_value();
    // Reads one value whole (arrays and objects counted against the limit).
    Result<nlohmann::json> parse_any();
    // The same into either document type (nlohmann::json or ordered_json, whose
    // objects keep the text's member order); defined for those two only.
    template <class J>
    Result<J> parse_any_as();

    // After a top-level value: only blanks may follow.
    Status finish();

    // Word enumerations: the word of a string or of a one-key object (then the
    // colon is consumed and `object_form` set), the null behind it, the closing brace.
    Status variant_word(std::string& word, bool& object_form);
    Status variant_unit();
    Status variant_close();

private:
    Status parse_ident(std::string_view rest);
    Status enter();


    std::string_view t_;
    Source src_;
    size_t i_ = 0;
    size_t key_end_ = 0;
    int depth_ = 0;
};

// ---------------------------------------------------------------------------
// Typed reading: Read<T>::read(Reader&, T&) fills T or fails with the message.

template <class T>
struct Read;

class Writer;

template <class T>
Status read_value(Reader& r, T& out) {
    return Read<T>::read(r, out);
}

template <>
struct Read<bool> {
    static Status read(Reader& r, bool& out);
};
template <>
struct Read<std::string> {
    static Status read(Reader& r, std::string& out);
};
template <>
struct Read<double> {
    static Status read(Reader& r, double& out);
};
template <>
struct Read<float> {
    static Status read(Reader& r, float& out);
};
template <>
struct Read<nlohmann::json> {
    static Status read(Reader& r, nlohmann::json& out);
};
template <>
struct Read<nlohmann::ordered_json> {
    static Status read(Reader& r, nlohmann::ordered_json& out);
};

// Integers: "i64", "u32", …; out of range gives "invalid value: integer `n`, expected u32".
Status read_integer(Reader& r, bool is_signed, int bits, int64_t& si, uint64_t& ui);

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool>;

template <Integer T>
struct Read<T> {
    static Status read(Reader& r, T& out) {
        int64_t s = 0;
        uint64_t u = 0;
        VORLA_CHECK(read_integer(r, std::is_signed_v<T>, int(sizeof(T) * 8), s, u));
        out = std::is_signed_v<T> ? static_cast<T>(s) : static_cast<T>(u);
        return {};
    }
};

// Optional: null or missing reads as absent.
template <class T>
struct Read<std::optional<T>> {
    static Status read(Reader& r, std::optional<T>& out) {
        if (r.peek() == 'n') {
            VORLA_CHECK(r.parse_null());
            out.reset();
            return {};
        }
        T v{};
        VORLA_CHECK(read_value(r, v));
        out = std::move(v);
        return {};
    }
};

template <class T>
struct Read<std::vector<T>> {
    static Status read(Reader& r, std::vector<T>& out) {
        if (r.peek() != '[') return r.invalid_type("a sequence");
        VORLA_CHECK(r.array_begin());
        out.clear();
        for (bool first = true;; first = false) {
            VORLA_TRY(bool more, r.array_next(first));
            if (!more) break;
            T v{};
            VORLA_CHECK(read_value(r, v));
            out.push_back(std::move(v));
        }
        return r.array_end(out.size());
    }
};

template <class T>
struct Read<std::map<std::string, T>> {
    static Status read(Reader& r, std::map<std::string, T>& out) {
        if (r.peek() != '{') return r.invalid_type("a map");
        VORLA_CHECK(r.object_begin());
        out.clear();
        std::string key;
        for (bool first = true;; first = false) {
            VORLA_TRY(bool more, r.object_next_key(first, key));
            if (!more) break;
            T v{};
            VORLA_CHECK(read_value(r, v));
            out[key] = std::move(v);
        }
        r.object_end();
        return {};
    }
};

// ---------------------------------------------------------------------------
// Records

enum class Presence { Required, Default };

template <class R, class T>
struct Field {
    const char* key;
    T R::*member;
    Presence presence;
    const char* alias = nullptr;  // a second spelling that fills the same field
    // The same field, also read under a second key.
    constexpr Field also(const char* second) const { return Field{key, member, presence, second}; }
};

template <class R, class T>
constexpr Field<R, T> req(const char* key, T R::*m) {
    return Field<R, T>{key, m, Presence::Required};
}
template <class R, class T>
constexpr Field<R, T> def(const char* key, T R::*m) {
    return Field<R, T>{key, m, Presence::Default};
}

template <class Tuple>
struct RecordDesc {
    const char* name;
    Tuple fields;
};

template <class... F>
constexpr auto record(const char* name, F... fields) {
    return RecordDesc<std::tuple<F...>>{name, std::tuple<F...>{fields...}};
}

// A record whose field list is visible here (VORLA_JSON_RECORD, or the .cpp of
// VORLA_JSON_DEFINE).
template <class T>
concept JsonRecord = requires { vorla_json_record(static_cast<const T*>(nullptr)); };
// A record whose reader is compiled in its own .cpp (VORLA_JSON_DECLARE).
template <class T>
concept DeclaredRead = requires(Reader& r, T& v) {
    { vorla_json_read(r, v) } -> std::same_as<Status>;
};

template <class T>
constexpr auto record_of() {
    return vorla_json_record(static_cast<const T*>(nullptr));
}

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// "struct X" and "struct X with N elements" (nothing when every field has a default).
std::string struct_text(const char* name);
std::string struct_len_text(const char* name, size_t n);

// The generic record reader, instantiated by VORLA_JSON_RECORD users directly and
// by VORLA_JSON_DEFINE once for a declared record.
template <class T>
struct RecordRead {
    static Status read(Reader& r, T& out) {
        constexpr auto desc = record_of<T>();
        constexpr size_t n = std::tuple_size_v<decltype(desc.fields)>;
        constexpr bool counted = std::apply(
            [](auto... f) { return (false || ... || (f.presence == Presence::Required)); }, desc.fields);
        int c = r.peek();
        if (c == '{') return read_object(r, out, desc, n);
        if (c == '[') return read_array(r, out, desc, n, counted);
        return r.invalid_type(struct_text(desc.name));
    }

private:
    template <class D>
    static Status read_object(Reader& r, T& out, const D& desc, size_t) {
        constexpr size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(desc.fields)>>;
        VORLA_CHECK(r.object_begin());
        bool given[N > 0 ? N : 1] = {};
        std::string key;
        if (r.source() == Source::Value) return read_object_by_key(r, out, desc, given);
        for (bool first = true;; first = false) {
            VORLA_TRY(bool more, r.object_next_key(first, key));
            if (!more) break;
            Status st;
            bool matched = false;
            size_t idx = 0;
            std::apply(
                [&](auto... f) {
                    (void)((try_field(r, out, f, key, given, idx++, matched, st) || ...));
                },
                desc.fields);
            if (!matched) st = r.skip_value();
            if (!st.ok()) return st;
        }
        r.object_end();
        // Fields not given: defaults, absent optionals, or the missing-field failure.
        Status st;
        std::apply(
            [&](auto... f) {
                size_t k = 0;
                (void)((!finish_missing(r, out, f, given[k++], st)) || ...);
            },
            desc.fields);
        return st;
    }

    // An argument object is examined as its parsed form holds it: members in
    // ascending byte order of their keys, so the first wrong member by that order
    // decides the refusal. A first pass notes where each matched value starts;
    // the values are then read in key order and the reader resumes behind '}'.
    template <class D>
    static Status read_object_by_key(Reader& r, T& out, const D& desc, bool* given) {
        std::vector<std::pair<std::string, size_t>> members;
        std::string key;
        for (bool first = true;; first = false) {
            VORLA_TRY(bool more, r.object_next_key(first, key));
            if (!more) break;
            bool known = std::apply(
                [&](auto... f) { return (false || ... || (key == f.key || (f.alias && key == f.alias))); },
                desc.fields);
            r.peek();
            if (known) members.emplace_back(key, r.offset());
            VORLA_CHECK(r.skip_value());
        }
        size_t end = r.offset();
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& member : members) {
            // A plain reference, not a structured binding: lambdas may not capture those before clang 16.
            const auto& k = member.first;
            r.seek(member.second);
            Status st;
            bool matched = false;
            size_t idx = 0;
            std::apply([&](auto... f) { (void)((try_field(r, out, f, k, given, idx++, matched, st) || ...)); },
                       desc.fields);
            if (!st.ok()) return st;
        }
        r.seek(end);
        r.object_end();
        Status st;
        std::apply(
            [&](auto... f) {
                size_t k = 0;
                (void)((!finish_missing(r, out, f, given[k++], st)) || ...);
            },
            desc.fields);
        return st;
    }

    template <class F>
    static bool try_field(Reader& r, T& out, const F& f, const std::string& key, bool* given, size_t idx,
                          bool& matched, Status& st) {
        if (key != f.key && !(f.alias && key == f.alias)) return false;
        matched = true;
        if (given[idx]) {
            st = r.fail_after_key("duplicate field `" + std::string(f.key) + "`");
            return true;
        }
        given[idx] = true;
        st = read_value(r, out.*(f.member));
        return true;
    }

    // Answers false when the walk should stop (a failure was recorded).
    template <class F>
    static bool finish_missing(Reader& r, T& out, const F& f, bool was_given, Status& st) {
        using M = std::remove_reference_t<decltype(out.*(f.member))>;
        if (was_given) return true;
        if (f.presence == Presence::Default) return true;
        if constexpr (is_optional<M>::value) {
            (out.*(f.member)).reset();
            return true;
        } else {
            st = r.fail("missing field `" + std::string(f.key) + "`");
            return false;
        }
    }

    template <class D>
    static Status read_array(Reader& r, T& out, const D& desc, size_t n, bool counted) {
        VORLA_CHECK(r.array_begin());
        Status st;
        size_t got = 0, idx = 0;
        bool ended = false;
        std::optional<size_t> missing;  // position of the first required field the array lacks
        std::apply(
            [&](auto... f) {
                (void)((next_element(r, out, f, got, idx, ended, missing, st)) && ...);
            },
            desc.fields);
        if (!st.ok()) return st;
        VORLA_CHECK(r.array_end(got));
        // The array ended early: the remaining fields keep their defaults unless one
        // of them is required.
        if (ended && counted && missing) {
            return r.fail("invalid length " + std::to_string(*missing) + ", expected " +
                          struct_len_text(desc.name, n));
        }
        return {};
    }

    // Answers false when the walk should stop (end of the array or a failure).
    template <class F>
    static bool next_element(Reader& r, T& out, const F& f, size_t& got, size_t& idx, bool& ended,
                             std::optional<size_t>& missing, Status& st) {
        size_t here = idx++;
        if (!ended) {
            auto more = r.array_next(got == 0);
            if (!more.ok()) {
                st = more.take_err();
                return false;
            }
            ended = !*more;
        }
        if (ended) {
            if (f.presence == Presence::Required && !missing) missing = here;
            return true;
        }
        st = read_value(r, out.*(f.member));
        if (!st.ok()) return false;
        ++got;
        return true;
    }
};

template <class T>
    requires JsonRecord<T> && (!DeclaredRead<T>)
struct Read<T> : RecordRead<T> {};

template <DeclaredRead T>
struct Read<T> {
    static Status read(Reader& r, T& out) { return vorla_json_read(r, out); }
};

// Whole-text entry points. `read_text` reads one value and requires nothing but
// blanks after it.
template <class T>
Result<T> read_text(std::string_view text) {
    Reader r(text, Source::Text);
    T v{};
    VORLA_CHECK(read_value(r, v));
    VORLA_CHECK(r.finish());
    return v;
}

// ---------------------------------------------------------------------------
// Outside JSON read whole into a document (model replies, packages, feeds,
// catalogues). nlohmann parses any depth without recursion, but copies, compares
// and prints its documents recursively, so a text of a million nested arrays
// parses and then overflows the stack wherever it is next copied. These entry
// points refuse such a text first, with the reader's own nesting limit (127
// levels; the 128th fails with "recursion limit exceeded at line L column C").

// Fails when arrays and objects nest kMaxDepth or more levels deep; any other
// fault of the text is left to the parser (strings are skipped, brackets counted).
Status check_nesting(std::string_view text);
// The document, or the parser's message (nlohmann's text, or the nesting failure).
Result<nlohmann::json> parse_document(std::string_view text);
Result<nlohmann::ordered_json> parse_ordered_document(std::string_view text);
// The document, or a discarded value (is_discarded()) when the text is faulty or too deep.
nlohmann::json parse_or_discarded(std::string_view text);

// ---------------------------------------------------------------------------
// Enumerations of words: a JSON string holding one of the words, or an object
// whose only key is such a word with the value null.

template <class E>
struct EnumWord {
    const char* word;
    E value;
};

template <class E, size_t N>
struct EnumDesc {
    EnumWord<E> words[N];
};

template <class E, class... W>
constexpr auto enum_words(W... w) {
    return EnumDesc<E, sizeof...(W)>{{w...}};
}

template <class T>
concept WordEnum = requires { vorla_json_enum(static_cast<const T*>(nullptr)); };

// "unknown variant `w`, expected one of `a`, `b`, `c`" ("expected `a`" for one word,
// "expected `a` or `b`" for two).
std::string unknown_variant_text(std::string_view got, const std::vector<std::string_view>& words);

template <WordEnum E>
struct Read<E> {
    static Status read(Reader& r, E& out) {
        constexpr auto desc = vorla_json_enum(static_cast<const E*>(nullptr));
        std::string word;
        bool object_form = false;
        VORLA_CHECK(r.variant_word(word, object_form));
        bool found = false;
        for (const auto& w : desc.words) {
            if (word == w.word) {
                out = w.value;
                found = true;
                break;
            }
        }
        if (!found) {
            std::vector<std::string_view> all;
            for (const auto& w : desc.words) all.emplace_back(w.word);
            auto msg = unknown_variant_text(word, all);
            return object_form ? r.fail_after_key(std::move(msg)) : r.fail(std::move(msg));
        }
        if (object_form) {
            VORLA_CHECK(r.variant_unit());
            VORLA_CHECK(r.variant_close());
        }
        return {};
    }
};

}  // namespace telka_desktop_lib::ipc::json

// Declares a record readable and writable; use in the record's own namespace.
#define VORLA_JSON_RECORD(Type, Name, ...)                                               \
    [[maybe_unused]] inline constexpr auto vorla_json_record(const Type*) {              \
        namespace json = ::telka_desktop_lib::ipc::json;                                  \
        return json::record(Name, __VA_ARGS__);                                           \
    }

// Declares that a record's reader and writer are defined in one .cpp by
// VORLA_JSON_DEFINE; use in a header, in the record's own namespace.
#define VORLA_JSON_DECLARE(Type)                                                         \
    ::telka_desktop_lib::Status vorla_json_read(::telka_desktop_lib::ipc::json::Reader&, Type&); \
    void vorla_json_write(::telka_desktop_lib::ipc::json::Writer&, const Type&);
// The same for a record that is only written.
#define VORLA_JSON_DECLARE_WRITE(Type) \
    void vorla_json_write(::telka_desktop_lib::ipc::json::Writer&, const Type&);

// Declares a word enumeration: VORLA_JSON_ENUM(ChatTask, {"shrink", ChatTask::Shrink}, …)
#define VORLA_JSON_ENUM(Type, ...)                                                       \
    [[maybe_unused]] inline constexpr auto vorla_json_enum(const Type*) {                \
        using W = ::telka_desktop_lib::ipc::json::EnumWord<Type>;                         \
        return ::telka_desktop_lib::ipc::json::enum_words<Type>(__VA_ARGS__);             \
    }
