// Which money labels are one lot's among the lots' (never the tender's), by the words right before them: a lot's
// name written with blanks inside it, with 的 after it, ending in a numeral, in 号 or in the lot's word, and the
// labels whose words end otherwise (another word, a mark, a blank line, the text's start).
#include <gtest/gtest.h>

#include <string>

#include "store/rules/fact_caps.hpp"

namespace fact_lot_labels_test {

namespace factcap = telka_desktop_lib::store::rules::factcap;

TEST(FactLotLabels, OneLotsLabelAmongTheLots) {
    struct Row {
        const char* text;
        int label;  // which occurrence of the label, from 0
        bool lots;
    };
    const Row rows[] = {
        {"包1最高限价：30万元；包2最高限价：50万元", 0, true},
        {"包 1 最高限价：30万元；包 2 最高限价：50万元", 1, true},
        {"包1的最高限价：30万元；包2的最高限价：50万元", 0, true},
        {"第一标段最高限价：30万元\n第二标段最高限价：50万元", 1, true},
        {"标段一最高限价：30万元\n标段二最高限价：50万元", 0, true},
        {"1号包最高限价：30万元，2号包最高限价：50万元", 1, true},
        {"A包\t最高限价：30万元；B包　最高限价：50万元", 1, true},
        {"二标段最高限价：50万元", 0, false},
        {"招标人最高限价：30万元；包2最高限价：50万元", 0, false},
        {"包1：\n最高限价：30万元；包2：\n最高限价：50万元", 0, false},
        {"包1，最高限价：30万元；包2，最高限价：50万元", 0, false},
        {"最高限价：30万元；包2最高限价：50万元", 0, false},
        {"本包的最高限价：30万元；该包最高限价：50万元", 0, false},
    };
    for (const auto& r : rows) {
        const std::string text = r.text;
        std::size_t at = text.find("最高限价");
        for (int n = 0; n < r.label; ++n) at = text.find("最高限价", at + 1);
        ASSERT_NE(at, std::string::npos) << r.text;
        EXPECT_EQ(factcap::lot_label_among_lots(text, at), r.lots) << r.text;
    }
}

}  // namespace fact_lot_labels_test
