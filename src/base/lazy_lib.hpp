// A shared library opened on first use instead of at program start. The
// loader resolves every symbol of every linked library before main(), so a
// library that only some commands need (HTTP, the desktop keyring) costs each
// start of the command-line tool its whole dependency tree; opened here it
// costs only the commands that call it.
#pragma once

#include <mutex>
#include <string>

namespace telka_desktop_lib::lib {

class LazyLib {
public:
    explicit LazyLib(const char* soname) : soname_(soname) {}
    LazyLib(const LazyLib&) = delete;
    LazyLib& operator=(const LazyLib&) = delete;

    // The symbol's address, or nullptr when the library or the symbol is missing
    // (error() says which). The library is opened once, on the first call.
    void* symbol(const char* name);

    // Whether the library could be opened (opens it if not yet tried).
    bool available();

    // The loader's message for the last failure, naming the library.
    std::string error();

private:
    void open_once();

    const char* soname_;
    std::once_flag once_;
    void* handle_ = nullptr;
    std::mutex mu_;
    std::string error_;
};

// Resolves `name` from `lib` as a pointer of type F (nullptr when missing).
template <class F>
F lazy_fn(LazyLib& lib, const char* name) {
    return reinterpret_cast<F>(lib.symbol(name));
}

}  // namespace telka_desktop_lib::lib
