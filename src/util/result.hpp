// Failures travel as values: an operation answers its value or one user-facing
// message text. Nothing here throws across a command boundary.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace telka_desktop_lib {

// The failure side: one message text (Chinese for what reaches the user).
struct Err {
    std::string msg;
    explicit Err(std::string m) : msg(std::move(m)) {}
};

inline Err err(std::string m) { return Err(std::move(m)); }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T v) : v_(std::in_place_index<0>, std::move(v)) {}           // NOLINT(implicit)
    Result(Err e) : v_(std::in_place_index<1>, std::move(e.msg)) {}     // NOLINT(implicit)
    template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                                !std::is_same_v<std::decay_t<U>, T> &&
                                                !std::is_same_v<std::decay_t<U>, Err> &&
                                                !std::is_same_v<std::decay_t<U>, Result>>>
    Result(U&& u) : v_(std::in_place_index<0>, T(std::forward<U>(u))) {}  // NOLINT

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { return std::get<1>(v_); }
    Err take_err() { return Err(std::get<1>(std::move(v_))); }

    template <class U>
    T value_or(U&& d) const& { return ok() ? value() : T(std::forward<U>(d)); }

private:
    std::variant<T, std::string> v_;
};

// Success without a value.
struct Unit {};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Unit) {}                                         // NOLINT
    Result(Err e) : e_(std::move(e.msg)) {}                 // NOLINT
    bool ok() const { return !e_.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return *e_; }
    Err take_err() { return Err(std::move(*e_)); }

private:
    std::optional<std::string> e_;
};

using Status = Result<void>;

}  // namespace telka_desktop_lib

// Propagate a failure: `VORLA_TRY(x, expr)` binds the value of a successful
// Result to `x`, or returns its error from the enclosing function.
#define VORLA_CAT_(a, b) a##b
#define VORLA_CAT(a, b) VORLA_CAT_(a, b)
#define VORLA_TRY_IMPL(tmp, decl, expr)            \
    auto tmp = (expr);                             \
    if (!tmp.ok()) return tmp.take_err();          \
    decl = std::move(tmp).value()
#define VORLA_TRY(decl, expr) VORLA_TRY_IMPL(VORLA_CAT(vorla_try_, __LINE__), decl, expr)
#define VORLA_CHECK(expr)                                              \
    do {                                                               \
        auto vorla_chk_ = (expr);                                      \
        if (!vorla_chk_.ok()) return vorla_chk_.take_err();            \
    } while (0)
