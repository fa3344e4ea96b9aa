#include "base/lazy_lib.hpp"

#include <dlfcn.h>

namespace telka_desktop_lib::lib {

void LazyLib::open_once() {
    std::call_once(once_, [this] {
        // Local binding: the library's symbols never take the place of ones the
        // program already has, and the program's never take the place of its.
        handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* e = ::dlerror();
            std::lock_guard lk(mu_);
            error_ = std::string(soname_) + ": " + (e ? e : "cannot be opened");
        }
    });
}

bool LazyLib::available() {
    open_once();
    return handle_ != nullptr;
}

void* LazyLib::symbol(const char* name) {
    open_once();
    if (!handle_) return nullptr;
    std::lock_guard lk(mu_);
    ::dlerror();
    void* p = ::dlsym(handle_, name);
    if (!p) {
        const char* e = ::dlerror();
        error_ = std::string(soname_) + ": " + (e ? e : std::string("no symbol ") + name);
    }
    return p;
}

std::string LazyLib::error() {
    std::lock_guard lk(mu_);
    return error_;
}

}  // namespace telka_desktop_lib::lib
