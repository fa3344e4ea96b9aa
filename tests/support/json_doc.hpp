// Tests inspect written answers as documents: the text our writer produces,
// parsed back with its member order kept.
#pragma once

#include <nlohmann/json.hpp>

#include "json/json_write.hpp"
#include "util/result.hpp"

namespace test_support {

template <class T>
nlohmann::ordered_json as_doc(const T& v) {
    return nlohmann::ordered_json::parse(telka_desktop_lib::ipc::json::to_text(v));
}

template <class T>
telka_desktop_lib::Result<nlohmann::ordered_json> as_doc(const telka_desktop_lib::Result<T>& r) {
    if (!r.ok()) return telka_desktop_lib::err(r.error());
    return as_doc(r.value());
}

}  // namespace test_support
