// The pugixml entry points this program calls (its C++ members, under their
// mangled names), opened on the first call: used only for OFD packages, tables
// of contents and workbooks, so a start no longer maps and binds it.
// Each name is a jump stub (base/lazy_stubs.hpp): pugixml's own results reach the
// callers unchanged. When libpugixml.so.1 cannot be opened, the call throws
// std::runtime_error naming it.
//
// Calling another pugixml function means adding it here (the link fails with an
// undefined reference until then).
#include "base/lazy_stubs.hpp"

#define VORLA_PUGIXML_FUNCTIONS(X) \
    X(0, _ZN4pugi12xml_document11load_bufferEPKvmjNS_12xml_encodingE) \
    X(1, _ZN4pugi12xml_document5resetERKS0_) \
    X(2, _ZN4pugi12xml_documentC1EOS0_) \
    X(3, _ZN4pugi12xml_documentC1Ev) \
    X(4, _ZN4pugi12xml_documentD1Ev) \
    X(5, _ZN4pugi14xpath_node_setD1Ev) \
    X(6, _ZN4pugi16xml_parse_resultC1Ev) \
    X(7, _ZN4pugi17xml_node_iteratorppEv) \
    X(8, _ZN4pugi22xml_attribute_iteratorppEv) \
    X(9, _ZN4pugi8xml_nodeC1Ev) \
    X(10, _ZNK4pugi10xpath_node4nodeEv) \
    X(11, _ZNK4pugi13xml_attribute4nameEv) \
    X(12, _ZNK4pugi13xml_attribute5valueEv) \
    X(13, _ZNK4pugi13xml_attribute6as_intEi) \
    X(14, _ZNK4pugi13xml_attribute8as_llongEx) \
    X(15, _ZNK4pugi13xml_attributecvPFvPPPS0_EEv) \
    X(16, _ZNK4pugi14xpath_node_set3endEv) \
    X(17, _ZNK4pugi14xpath_node_set5beginEv) \
    X(18, _ZNK4pugi16xml_parse_result11descriptionEv) \
    X(19, _ZNK4pugi16xml_parse_resultcvbEv) \
    X(20, _ZNK4pugi17xml_node_iteratordeEv) \
    X(21, _ZNK4pugi17xml_node_iteratorneERKS0_) \
    X(22, _ZNK4pugi22xml_attribute_iteratordeEv) \
    X(23, _ZNK4pugi22xml_attribute_iteratorneERKS0_) \
    X(24, _ZNK4pugi8xml_node10attributesEv) \
    X(25, _ZNK4pugi8xml_node11child_valueEv) \
    X(26, _ZNK4pugi8xml_node11first_childEv) \
    X(27, _ZNK4pugi8xml_node12next_siblingEv) \
    X(28, _ZNK4pugi8xml_node12select_nodesEPKcPNS_18xpath_variable_setE) \
    X(29, _ZNK4pugi8xml_node4nameEv) \
    X(30, _ZNK4pugi8xml_node4textEv) \
    X(31, _ZNK4pugi8xml_node4typeEv) \
    X(32, _ZNK4pugi8xml_node5valueEv) \
    X(33, _ZNK4pugi8xml_node8childrenEv) \
    X(34, _ZNK4pugi8xml_node9attributeEPKc) \
    X(35, _ZNK4pugi8xml_nodecvPFvPPPS0_EEv) \
    X(36, _ZNK4pugi8xml_nodentEv) \
    X(37, _ZNK4pugi8xml_text3getEv) \
    X(38, _ZNK4pugi10xpath_nodecvPFvPPPS0_EEv) \
    X(39, _ZNK4pugi8xml_node11select_nodeEPKcPNS_18xpath_variable_setE) \
    X(40, _ZNK4pugi8xml_text8as_llongEx) \
    /* end */

VORLA_LAZY_JUMP_STUBS("libpugixml.so.1", VORLA_PUGIXML_FUNCTIONS);
