// Compact JSON writing: members in declared order, no blanks, characters other
// than those JSON must escape written as they are (UTF-8), integers in decimal,
// floats as their shortest round-trip text ("0.5", "3.0", "1e30"), non-finite
// floats and absent optionals as null.
//
//   json::Writer w;
//   w.begin_object(); w.key("id"); w.value(int64_t{7}); w.end_object();
//   std::string text = std::move(w).take();
//
// or, for anything with a Write<T> (records declared with VORLA_JSON_RECORD, vectors,
// optionals, strings, numbers, nlohmann values): json::to_text(value).
//
// A long answer can be written in pieces instead of held whole:
//
//   json::Writer w([&](std::string_view piece) { return send(piece); });
//   write_value(w, answer);
//   bool sent = w.finish();
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "json/json_read.hpp"

namespace telka_desktop_lib::ipc::json {

// Appends `s` as a JSON string; invalid UTF-8 becomes U+FFFD.
void append_escaped(std::string& out, std::string_view s);

// A text already known to be well-formed UTF-8 (a strict column read checked
// it): written with the same escapes, its bytes from 0x80 up taken as they are.
struct CheckedUtf8 {
    std::string_view text;
};
void append_escaped_checked(std::string& out, std::string_view s);

class Writer {
public:
    // Takes each piece of a text written in pieces; false refuses it (and every later one).
    using Sink = std::function<bool(std::string_view)>;

    Writer() { out_.reserve(128); }
    // The text goes to `sink` in pieces of at least `chunk` bytes as values end,
    // the rest at finish(); text() and take() hold only what was not sent yet.
    // The pieces together are exactly the text an unstreamed Writer would hold.
    explicit Writer(Sink sink, size_t chunk = 64 * 1024) : sink_(std::move(sink)), chunk_(chunk) { out_.reserve(128); }
    // Sends what is left; false when the sink refused a piece.
    bool finish();

    void begin_object() { sep(); out_ += '{'; first_ = true; }
    void end_object() { out_ += '}'; first_ = false; piece_end(); }
    void begin_array() { sep(); out_ += '['; first_ = true; }
    void end_array() { out_ += ']'; first_ = false; piece_end(); }
    void key(std::string_view k) {
        sep();
        // Keys are mostly short plain ASCII names: those go out without the escaper.
        bool plain = k.size() <= 32;
        for (size_t i = 0; plain && i < k.size(); ++i)
            plain = k[i] >= 0x20 && k[i] < 0x7F && k[i] != '"' && k[i] != '\\';
        if (plain) {
            out_ += '"';
            out_.append(k);
            out_ += "\":";
        } else {
            append_escaped(out_, k);
            out_ += ':';
        }
        after_key_ = true;
    }

    void null() { sep(); out_ += "null"; }
    void value(bool b) { sep(); out_ += b ? "true" : "false"; }
    void value(int64_t v) { sep(); out_ += std::to_string(v); }
    void value(uint64_t v) { sep(); out_ += std::to_string(v); }
    void value(int v) { value(int64_t{v}); }
    void value(unsigned v) { value(uint64_t{v}); }
    void value(long long v) { value(int64_t(v)); }
    void value(unsigned long long v) { value(uint64_t(v)); }
    void value(double v);
    void value(std::string_view s) { sep(); append_escaped(out_, s); piece_end(); }
    void value(CheckedUtf8 s) { sep(); append_escaped_checked(out_, s.text); piece_end(); }
    void value(const char* s) { value(std::string_view(s)); }
    void value(const std::string& s) { value(std::string_view(s)); }
    void value(const nlohmann::json& j);
    void value(const nlohmann::ordered_json& j);
    // Inserts an already written JSON text as one value.
    void raw(std::string_view json_text) { sep(); out_ += json_text; piece_end(); }

    // Room for a text of about `bytes` (a long list sized from its rows grows
    // without copying itself over and over).
    void reserve(size_t bytes) { out_.reserve(bytes); }

    const std::string& text() const { return out_; }
    std::string take() && { return std::move(out_); }

private:
    void sep() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (!first_) out_ += ',';
        first_ = false;
    }
    template <class J>
    void write_nl(const J& j);
    void piece_end() {
        if (sink_ && out_.size() >= chunk_) send();
    }
    void send();

    std::string out_;
    bool first_ = true;
    bool after_key_ = false;
    Sink sink_;
    size_t chunk_ = 0;
    bool refused_ = false;
};

// A compact text as written by Writer, laid out with `step` spaces per level:
// one member or element per line, ": " after keys, "{}" and "[]" when empty.
std::string indented(std::string_view compact, int step);

// Text of a double as written in answers: shortest round trip, "null" when not finite.
std::string number_text(double v);

template <class T>
struct Write;

template <class T>
void write_value(Writer& w, const T& v) {
    Write<T>::write(w, v);
}

// Values the Writer takes directly.
template <class T>
concept Scalar = std::is_arithmetic_v<T> || std::same_as<T, std::string> || std::same_as<T, std::string_view> ||
                 std::same_as<T, nlohmann::json> || std::same_as<T, nlohmann::ordered_json>;

// A record whose writer is compiled in its own .cpp (VORLA_JSON_DECLARE[_WRITE]).
template <class T>
concept DeclaredWrite = requires(Writer& w, const T& v) { vorla_json_write(w, v); };

template <Scalar T>
struct Write<T> {
    static void write(Writer& w, const T& v) {
        if constexpr (std::is_same_v<T, bool>) {
            w.value(v);
        } else if constexpr (std::is_floating_point_v<T>) {
            w.value(double(v));
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            w.value(int64_t(v));
        } else if constexpr (std::is_integral_v<T>) {
            w.value(uint64_t(v));
        } else {
            w.value(v);
        }
    }
};

template <class T>
struct Write<std::optional<T>> {
    static void write(Writer& w, const std::optional<T>& v) {
        if (v) write_value(w, *v);
        else w.null();
    }
};

template <class T>
struct Write<std::vector<T>> {
    static void write(Writer& w, const std::vector<T>& v) {
        w.begin_array();
        for (const auto& e : v) write_value(w, e);
        w.end_array();
    }
};

template <class T>
struct Write<std::map<std::string, T>> {
    static void write(Writer& w, const std::map<std::string, T>& m) {
        w.begin_object();
        for (const auto& [k, v] : m) {
            w.key(k);
            write_value(w, v);
        }
        w.end_object();
    }
};

// An already written JSON text, inserted as one value.
struct RawJson {
    std::string text;
};
template <>
struct Write<RawJson> {
    static void write(Writer& w, const RawJson& v) { w.raw(v.text); }
};

// A pair is written as a two-element array.
template <class A, class B>
struct Write<std::pair<A, B>> {
    static void write(Writer& w, const std::pair<A, B>& p) {
        w.begin_array();
        write_value(w, p.first);
        write_value(w, p.second);
        w.end_array();
    }
};

// The generic record writer: members in declared order.
template <class T>
struct RecordWrite {
    static void write(Writer& w, const T& v) {
        constexpr auto desc = record_of<T>();
        w.begin_object();
        std::apply(
            [&](auto... f) {
                ((w.key(f.key), write_value(w, v.*(f.member))), ...);
            },
            desc.fields);
        w.end_object();
    }
};

template <class T>
    requires JsonRecord<T> && (!DeclaredWrite<T>)
struct Write<T> : RecordWrite<T> {};

template <DeclaredWrite T>
struct Write<T> {
    static void write(Writer& w, const T& v) { vorla_json_write(w, v); }
};

template <WordEnum E>
struct Write<E> {
    static void write(Writer& w, const E& v) {
        constexpr auto desc = vorla_json_enum(static_cast<const E*>(nullptr));
        for (const auto& wd : desc.words) {
            if (wd.value == v) {
                w.value(wd.word);
                return;
            }
        }
        w.null();
    }
};

template <class T>
std::string to_text(const T& v) {
    Writer w;
    write_value(w, v);
    return std::move(w).take();
}

// A plain text result as the JSON string of its answer.
inline std::string string_to_json_body(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    append_escaped(out, s);
    return out;
}

}  // namespace telka_desktop_lib::ipc::json

// Defines a record declared with VORLA_JSON_DECLARE (in exactly one .cpp, in the
// record's own namespace): its field list, its reader and its writer.
#define VORLA_JSON_DEFINE(Type, Name, ...)                                                        \
    VORLA_JSON_RECORD(Type, Name, __VA_ARGS__)                                                    \
    ::telka_desktop_lib::Status vorla_json_read(::telka_desktop_lib::ipc::json::Reader& r, Type& v) { \
        return ::telka_desktop_lib::ipc::json::RecordRead<Type>::read(r, v);                      \
    }                                                                                             \
    void vorla_json_write(::telka_desktop_lib::ipc::json::Writer& w, const Type& v) {             \
        ::telka_desktop_lib::ipc::json::RecordWrite<Type>::write(w, v);                           \
    }
// The same for a record declared with VORLA_JSON_DECLARE_WRITE.
#define VORLA_JSON_DEFINE_WRITE(Type, Name, ...)                                       \
    VORLA_JSON_RECORD(Type, Name, __VA_ARGS__)                                         \
    void vorla_json_write(::telka_desktop_lib::ipc::json::Writer& w, const Type& v) {  \
        ::telka_desktop_lib::ipc::json::RecordWrite<Type>::write(w, v);                \
    }
