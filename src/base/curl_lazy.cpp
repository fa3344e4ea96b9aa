// The libcurl entry points this program calls, opened on the first call: HTTP
// is needed by the model and update commands only, and libcurl with its TLS,
// Kerberos, LDAP and SSH libraries is the largest share of a start's symbol
// binding. Each function forwards to the library's own; when the library
// cannot be opened the calls fail the way libcurl reports an unusable handle.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include <cstdarg>

#include "base/lazy_lib.hpp"

namespace {

// The one library object behind all the wrappers, built when the first of them runs.
telka_desktop_lib::lib::LazyLib& curl_lib() {
    static telka_desktop_lib::lib::LazyLib lib("libcurl.so.4");
    return lib;
}

// F is the pointer type the symbol is cast to. A null result means the function is unavailable,
// and each wrapper tests for it before calling.
template <class F>
F curl_fn(const char* name) {
    return telka_desktop_lib::lib::lazy_fn<F>(curl_lib(), name);
}

}  // namespace

// The static makes each wrapper look its symbol up once, with thread-safe initialisation. A failed
// lookup is kept as well, so that function stays unavailable until the process ends. The type
// comes from curl's header, so a wrapper cannot disagree with the declared signature.
#define VORLA_CURL_REAL(fn) static const auto real = curl_fn<decltype(&::fn)>(#fn)

// Options and infos take one argument whose type follows from the number's
// range (curl's own rule); it is read and passed on as that type.
#define VORLA_CURL_FORWARD_OPTION(handle, opt, unavailable)                     \
    do {                                                                        \
        if (!real) return unavailable;                                          \
        va_list ap;                                                             \
        va_start(ap, opt);                                                      \
        auto r = unavailable;                                                   \
        long o = static_cast<long>(opt);                                        \
        if (o < CURLOPTTYPE_OBJECTPOINT) r = real(handle, opt, va_arg(ap, long)); \
        else if (o >= CURLOPTTYPE_OFF_T && o < CURLOPTTYPE_BLOB)                \
            r = real(handle, opt, va_arg(ap, curl_off_t));                      \
        else r = real(handle, opt, va_arg(ap, void*));                          \
        va_end(ap);                                                             \
        return r;                                                               \
    } while (0)

extern "C" {

// The parentheses around this and the following names keep a function-like macro of the same name
// in curl's headers from expanding in the definition.
CURLcode(curl_global_init)(long flags) {
    VORLA_CURL_REAL(curl_global_init);
    return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL*(curl_easy_init)(void) {
    VORLA_CURL_REAL(curl_easy_init);
    return real ? real() : nullptr;
}

CURLcode(curl_easy_setopt)(CURL* curl, CURLoption option, ...) {
    VORLA_CURL_REAL(curl_easy_setopt);
    // For example, CURLOPT_TIMEOUT (13) is read as long, CURLOPT_URL (10002) and
    // CURLOPT_WRITEFUNCTION (20011) as pointers, and CURLOPT_POSTFIELDSIZE_LARGE (30120) as
    // curl_off_t. Callers must pass exactly that type: a plain int for a long option would be
    // misread.
    VORLA_CURL_FORWARD_OPTION(curl, option, CURLE_FAILED_INIT);
}

CURLcode(curl_easy_getinfo)(CURL* curl, CURLINFO info, ...) {
    VORLA_CURL_REAL(curl_easy_getinfo);
    // The caller's result variable is left unwritten here, so it holds a value only after
    // CURLE_OK.
    if (!real) return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, info);
    CURLcode r = real(curl, info, va_arg(ap, void*));  // every info is written through a pointer
    va_end(ap);
    return r;
}

CURLcode(curl_easy_perform)(CURL* curl) {
    VORLA_CURL_REAL(curl_easy_perform);
    return real ? real(curl) : CURLE_FAILED_INIT;
}

// Does nothing without the library; curl_easy_init() returned null in that case, so there is no
// handle to release.
void(curl_easy_cleanup)(CURL* curl) {
    VORLA_CURL_REAL(curl_easy_cleanup);
    if (real) real(curl);
}

void(curl_easy_reset)(CURL* curl) {
    VORLA_CURL_REAL(curl_easy_reset);
    if (real) real(curl);
}

// The fallback text names the cause, so a caller that reports the CURLE_FAILED_INIT from above
// shows why it failed. It is a literal and must not be freed.
const char*(curl_easy_strerror)(CURLcode code) {
    VORLA_CURL_REAL(curl_easy_strerror);
    return real ? real(code) : "libcurl.so.4 could not be loaded";
}

// Null means nothing was appended; a caller that overwrites its only list pointer with the result
// loses the earlier entries.
struct curl_slist*(curl_slist_append)(struct curl_slist* list, const char* s) {
    VORLA_CURL_REAL(curl_slist_append);
    return real ? real(list, s) : nullptr;
}

void(curl_slist_free_all)(struct curl_slist* list) {
    VORLA_CURL_REAL(curl_slist_free_all);
    if (real) real(list);
}

// Strings that libcurl allocated, such as those from curl_url_get(), must return to libcurl's own
// deallocator, hence the forwarding instead of a plain free().
void(curl_free)(void* p) {
    VORLA_CURL_REAL(curl_free);
    if (real) real(p);
}

CURLU*(curl_url)(void) {
    VORLA_CURL_REAL(curl_url);
    return real ? real() : nullptr;
}

void(curl_url_cleanup)(CURLU* handle) {
    VORLA_CURL_REAL(curl_url_cleanup);
    if (real) real(handle);
}

// When the library is unavailable *part is not touched, so callers must check the code before
// reading or freeing it.
CURLUcode(curl_url_get)(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
    VORLA_CURL_REAL(curl_url_get);
    return real ? real(handle, what, part, flags) : CURLUE_BAD_HANDLE;
}

CURLUcode(curl_url_set)(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
    VORLA_CURL_REAL(curl_url_set);
    return real ? real(handle, what, part, flags) : CURLUE_BAD_HANDLE;
}

const char*(curl_url_strerror)(CURLUcode code) {
    VORLA_CURL_REAL(curl_url_strerror);
    return real ? real(code) : "libcurl.so.4 could not be loaded";
}

CURLM*(curl_multi_init)(void) {
    VORLA_CURL_REAL(curl_multi_init);
    return real ? real() : nullptr;
}

CURLMcode(curl_multi_setopt)(CURLM* multi, CURLMoption option, ...) {
    VORLA_CURL_REAL(curl_multi_setopt);
    // Multi options follow the same number ranges as easy ones, so the same macro serves with this
    // interface's error code.
    VORLA_CURL_FORWARD_OPTION(multi, option, CURLM_BAD_HANDLE);
}

CURLMcode(curl_multi_add_handle)(CURLM* multi, CURL* curl) {
    VORLA_CURL_REAL(curl_multi_add_handle);
    return real ? real(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_remove_handle)(CURLM* multi, CURL* curl) {
    VORLA_CURL_REAL(curl_multi_remove_handle);
    return real ? real(multi, curl) : CURLM_BAD_HANDLE;
}

// *running is not set when the library is unavailable; a transfer loop has to stop on the returned
// code, not on the count.
CURLMcode(curl_multi_perform)(CURLM* multi, int* running) {
    VORLA_CURL_REAL(curl_multi_perform);
    return real ? real(multi, running) : CURLM_BAD_HANDLE;
}

// Without the library this returns at once instead of waiting up to timeout_ms, so a loop that
// ignores the code would spin. *ret is then left alone.
CURLMcode(curl_multi_poll)(CURLM* multi, struct curl_waitfd extra_fds[], unsigned int extra_nfds, int timeout_ms,
                           int* ret) {
    VORLA_CURL_REAL(curl_multi_poll);
    return real ? real(multi, extra_fds, extra_nfds, timeout_ms, ret) : CURLM_BAD_HANDLE;
}

CURLMsg*(curl_multi_info_read)(CURLM* multi, int* msgs_in_queue) {
    VORLA_CURL_REAL(curl_multi_info_read);
    if (!real) {
        // Zeroed so that a caller draining the queue by this count stops and does not read an
        // unset value.
        if (msgs_in_queue) *msgs_in_queue = 0;
        return nullptr;
    }
    return real(multi, msgs_in_queue);
}

CURLMcode(curl_multi_cleanup)(CURLM* multi) {
    VORLA_CURL_REAL(curl_multi_cleanup);
    return real ? real(multi) : CURLM_BAD_HANDLE;
}

}  // extern "C"
