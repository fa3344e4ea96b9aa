// The ICU entry points this program calls, opened on the first call: case
// folding, character classes and the legacy code-page converters, which most
// commands never reach, while ICU's common library with its data is bound at
// every start otherwise. Each name is a jump stub (base/lazy_stubs.hpp), so
// ICU's results and error codes reach the callers unchanged; the converter
// callbacks the program hands to ICU are the stubs' addresses, which enter
// ICU's own callbacks. When libicuuc cannot be opened, the call throws
// std::runtime_error naming it.
//
// `ByteSink` (the base of the sink that `UnicodeString::toUTF8String` writes
// through) gets its destructor, and with it its vtable and type data, here from
// ICU's header, since a program cannot take those from a library it has not
// loaded yet; hidden, so ICU keeps its own. The names carry ICU's version
// suffix: another ICU fails the link until the list is updated.
#pragma GCC visibility push(hidden)
#include <unicode/bytestream.h>
#pragma GCC visibility pop

#include "base/lazy_stubs.hpp"

#define VORLA_ICU_SONAME_(v) "libicuuc.so." #v
#define VORLA_ICU_SONAME(v) VORLA_ICU_SONAME_(v)

U_NAMESPACE_BEGIN
ByteSink::~ByteSink() {}  // NOLINT(modernize-use-equals-default): the key function
U_NAMESPACE_END

#define VORLA_ICU_FUNCTIONS(X) \
    X(0, UCNV_FROM_U_CALLBACK_STOP_72) \
    X(1, UCNV_TO_U_CALLBACK_STOP_72) \
    X(2, _ZN6icu_7213UnicodeString7toLowerERKNS_6LocaleE) /* icu_72::UnicodeString::toLower(icu_72::Locale const&) */ \
    X(3, _ZN6icu_7213UnicodeString7toUpperERKNS_6LocaleE) /* icu_72::UnicodeString::toUpper(icu_72::Locale const&) */ \
    X(4, _ZN6icu_7213UnicodeString8fromUTF8ENS_11StringPieceE) /* icu_72::UnicodeString::fromUTF8(icu_72::StringPiece) */ \
    X(5, _ZN6icu_7213UnicodeStringC1EPKciS2_) /* icu_72::UnicodeString::UnicodeString(char const*, int, char const*) */ \
    X(6, _ZN6icu_7213UnicodeStringD1Ev) /* icu_72::UnicodeString::~UnicodeString() */ \
    X(7, _ZN6icu_726Locale7getRootEv) /* icu_72::Locale::getRoot() */ \
    X(8, _ZN6icu_727UMemorydlEPv) /* icu_72::UMemory::operator delete(void*) */ \
    X(9, _ZN6icu_728ByteSink15GetAppendBufferEiiPciPi) /* icu_72::ByteSink::GetAppendBuffer(int, int, char*, int, int*) */ \
    X(10, _ZN6icu_728ByteSink5FlushEv) /* icu_72::ByteSink::Flush() */ \
    X(11, _ZNK6icu_7213UnicodeString6toUTF8ERNS_8ByteSinkE) /* icu_72::UnicodeString::toUTF8(icu_72::ByteSink&) const */ \
    X(12, u_charType_72) \
    X(13, u_hasBinaryProperty_72) \
    X(14, u_isalpha_72) \
    X(15, u_isdigit_72) \
    X(16, u_strToLower_72) \
    X(17, u_tolower_72) \
    X(18, ucnv_close_72) \
    X(19, ucnv_fromUChars_72) \
    X(20, ucnv_open_72) \
    X(21, ucnv_reset_72) \
    X(22, ucnv_setFromUCallBack_72) \
    X(23, ucnv_setToUCallBack_72) \
    X(24, ucnv_toUChars_72) \
    X(25, ucnv_toUnicode_72) \
    /* end */

VORLA_LAZY_JUMP_STUBS(VORLA_ICU_SONAME(U_ICU_VERSION_MAJOR_NUM), VORLA_ICU_FUNCTIONS);
