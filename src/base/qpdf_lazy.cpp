// The qpdf entry points this program calls, opened on the first call: qpdf
// serves the fall-back PDF reader and the joining of OFD pages into one PDF,
// and with GnuTLS and the libraries it brings it is the largest share of every
// start's symbol binding. qpdf is a C++ library, so its functions are
// forwarded by address: each name below is a stub that jumps to the
// library's own function, found by name on its first call, with the caller's
// registers and stack untouched (any signature, `this` included). The stubs
// are hidden, so qpdf's calls of its own functions never reach them. When the
// library cannot be opened, the call throws std::runtime_error naming it,
// which the callers handle as any qpdf failure.
//
// Calling another qpdf function means adding its symbol here (the link fails
// with an undefined reference until then). The two helper base classes have
// their destructors, and with them their vtables and type data, defined here
// from qpdf's own headers, since a program cannot take those from a library
// it has not loaded yet.
#include <qpdf/QPDFDocumentHelper.hh>
#include <qpdf/QPDFObjectHelper.hh>

#include "base/lazy_stubs.hpp"

QPDFObjectHelper::~QPDFObjectHelper() {}  // NOLINT(modernize-use-equals-default): the key function
QPDFDocumentHelper::~QPDFDocumentHelper() {}  // NOLINT(modernize-use-equals-default)

// X(index, mangled name)
#define VORLA_QPDF_FUNCTIONS(X) \
    X(0, _ZN10QPDFWriter14setDecodeLevelE26qpdf_stream_decode_level_e) /* QPDFWriter::setDecodeLevel(qpdf_stream_decode_level_e) */ \
    X(1, _ZN10QPDFWriter17setOutputPipelineEP8Pipeline) /* QPDFWriter::setOutputPipeline(Pipeline*) */ \
    X(2, _ZN10QPDFWriter18setCompressStreamsEb) /* QPDFWriter::setCompressStreams(bool) */ \
    X(3, _ZN10QPDFWriter19setObjectStreamModeE20qpdf_object_stream_e) /* QPDFWriter::setObjectStreamMode(qpdf_object_stream_e) */ \
    X(4, _ZN10QPDFWriter5writeEv) /* QPDFWriter::write() */ \
    X(5, _ZN10QPDFWriterC1ER4QPDF) /* QPDFWriter::QPDFWriter(QPDF&) */ \
    X(6, _ZN16QPDFObjectHandle10replaceKeyERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKS_) /* QPDFObjectHandle::replaceKey(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&, QPDFObjectHandle const&) */ \
    X(7, _ZN16QPDFObjectHandle11getIntValueEv) /* QPDFObjectHandle::getIntValue() */ \
    X(8, _ZN16QPDFObjectHandle12getArrayItemEi) /* QPDFObjectHandle::getArrayItem(int) */ \
    X(9, _ZN16QPDFObjectHandle12getRealValueB5cxx11Ev) /* QPDFObjectHandle::getRealValue[abi:cxx11]() */ \
    X(10, _ZN16QPDFObjectHandle12isDictionaryEv) /* QPDFObjectHandle::isDictionary() */ \
    X(11, _ZN16QPDFObjectHandle14getArrayNItemsEv) /* QPDFObjectHandle::getArrayNItems() */ \
    X(12, _ZN16QPDFObjectHandle14pipeStreamDataEP8PipelinePbi26qpdf_stream_decode_level_ebb) /* QPDFObjectHandle::pipeStreamData(Pipeline*, bool*, int, qpdf_stream_decode_level_e, bool, bool) */ \
    X(13, _ZN16QPDFObjectHandle15getNumericValueEv) /* QPDFObjectHandle::getNumericValue() */ \
    X(14, _ZN16QPDFObjectHandle15isNameAndEqualsERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE) /* QPDFObjectHandle::isNameAndEquals(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&) */ \
    X(15, _ZN16QPDFObjectHandle15unparseResolvedB5cxx11Ev) /* QPDFObjectHandle::unparseResolved[abi:cxx11]() */ \
    X(16, _ZN16QPDFObjectHandle16getRawStreamDataEv) /* QPDFObjectHandle::getRawStreamData() */ \
    X(17, _ZN16QPDFObjectHandle6getKeyERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE) /* QPDFObjectHandle::getKey(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&) */ \
    X(18, _ZN16QPDFObjectHandle6hasKeyERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE) /* QPDFObjectHandle::hasKey(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&) */ \
    X(19, _ZN16QPDFObjectHandle6isNameEv) /* QPDFObjectHandle::isName() */ \
    X(20, _ZN16QPDFObjectHandle6isNullEv) /* QPDFObjectHandle::isNull() */ \
    X(21, _ZN16QPDFObjectHandle6isRealEv) /* QPDFObjectHandle::isReal() */ \
    X(22, _ZN16QPDFObjectHandle7getDictEv) /* QPDFObjectHandle::getDict() */ \
    X(23, _ZN16QPDFObjectHandle7getKeysB5cxx11Ev) /* QPDFObjectHandle::getKeys[abi:cxx11]() */ \
    X(24, _ZN16QPDFObjectHandle7getNameB5cxx11Ev) /* QPDFObjectHandle::getName[abi:cxx11]() */ \
    X(25, _ZN16QPDFObjectHandle7isArrayEv) /* QPDFObjectHandle::isArray() */ \
    X(26, _ZN16QPDFObjectHandle7unparseB5cxx11Ev) /* QPDFObjectHandle::unparse[abi:cxx11]() */ \
    X(27, _ZN16QPDFObjectHandle8isNumberEv) /* QPDFObjectHandle::isNumber() */ \
    X(28, _ZN16QPDFObjectHandle8isStreamEv) /* QPDFObjectHandle::isStream() */ \
    X(29, _ZN16QPDFObjectHandle9isIntegerEv) /* QPDFObjectHandle::isInteger() */ \
    X(30, _ZN16QPDFObjectHandle9removeKeyERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE) /* QPDFObjectHandle::removeKey(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&) */ \
    X(31, _ZN20QPDFPageObjectHelper12getAttributeERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEb) /* QPDFPageObjectHelper::getAttribute(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&, bool) */ \
    X(32, _ZN22QPDFPageDocumentHelper10removePageE20QPDFPageObjectHelper) /* QPDFPageDocumentHelper::removePage(QPDFPageObjectHelper) */ \
    X(33, _ZN22QPDFPageDocumentHelper11getAllPagesEv) /* QPDFPageDocumentHelper::getAllPages() */ \
    X(34, _ZN22QPDFPageDocumentHelper7addPageE20QPDFPageObjectHelperb) /* QPDFPageDocumentHelper::addPage(QPDFPageObjectHelper, bool) */ \
    X(35, _ZN22QPDFPageDocumentHelperC1ER4QPDF) /* QPDFPageDocumentHelper::QPDFPageDocumentHelper(QPDF&) */ \
    X(36, _ZN4QPDF10getTrailerEv) /* QPDF::getTrailer() */ \
    X(37, _ZN4QPDF11getAllPagesEv) /* QPDF::getAllPages() */ \
    X(38, _ZN4QPDF17processMemoryFileEPKcS1_mS1_) /* QPDF::processMemoryFile(char const*, char const*, unsigned long, char const*) */ \
    X(39, _ZN4QPDF19setSuppressWarningsEb) /* QPDF::setSuppressWarnings(bool) */ \
    X(40, _ZN4QPDF29pushInheritedAttributesToPageEv) /* QPDF::pushInheritedAttributesToPage() */ \
    X(41, _ZN4QPDFC1Ev) /* QPDF::QPDF() */ \
    X(42, _ZN4QPDFD1Ev) /* QPDF::~QPDF() */ \
    X(43, _ZN6Buffer9getBufferEv) /* Buffer::getBuffer() */ \
    X(44, _ZN8PipelineC2EPKcPS_) /* Pipeline::Pipeline(char const*, Pipeline*) */ \
    X(45, _ZNK10QPDFObjGen7unparseB5cxx11Ec) /* QPDFObjGen::unparse[abi:cxx11](char) const */ \
    X(46, _ZNK16QPDFObjectHandle9getObjGenEv) /* QPDFObjectHandle::getObjGen() const */ \
    X(47, _ZNK6Buffer7getSizeEv) /* Buffer::getSize() const */ \
    X(48, _ZN4QPDF11processFileEPKcS1_) /* QPDF::processFile(char const*, char const*) */ \
    X(49, _ZN16QPDFObjectHandle7newNullEv) /* QPDFObjectHandle::newNull() */ \
    X(50, _ZN4QPDF18setAttemptRecoveryEb) /* QPDF::setAttemptRecovery(bool) */ \
    /* end */

VORLA_LAZY_JUMP_STUBS("libqpdf.so.29", VORLA_QPDF_FUNCTIONS);
