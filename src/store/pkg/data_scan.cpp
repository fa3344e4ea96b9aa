#include "store/pkg/data_scan.hpp"

#include <nlohmann/json.hpp>

#include <vector>

#include "json/json_read.hpp"

namespace telka_desktop_lib::store::pkg {

namespace {

using Json = nlohmann::json;

// Allocation sizes of nlohmann's document on a 64-bit build, with the
// allocator's own 16 bytes per block: a value is 16 bytes in its parent's
// slot; an object is a heap std::map, each member a tree node with its key; an
// array a heap std::vector whose slots grow to twice what they hold; a string
// a heap std::string, its text apart past 15 bytes.
constexpr uint64_t kBlock = 16;
constexpr uint64_t kObject = 48 + kBlock;
constexpr uint64_t kMember = 32 + 32 + 16 + kBlock;
constexpr uint64_t kArray = 24 + kBlock;
constexpr uint64_t kSlot = 2 * 16;
constexpr uint64_t kString = 32 + kBlock;

uint64_t text_cost(size_t n) { return n > 15 ? n + 1 + kBlock : 0; }

// Counts as the parser reads, stops at the budget; keeps the top-level array
// lengths and the project's two names.
class Scanner : public nlohmann::json_sax<Json> {
public:
    Scanner(DataScan& out, uint64_t budget) : out_(out), budget_(budget) {}

    bool over() const { return over_; }
    const std::string& parse_message() const { return message_; }

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool string(string_t& s) override {
        if (stack_.size() == 2 && stack_[0].top_key_ == "project" && stack_[1].object_) {
            if (stack_[1].key_ == "uuid") out_.project_uuid = s;
            if (stack_[1].key_ == "name") out_.project_name = s;
        }
        return value(kString + text_cost(s.size()));
    }
    bool binary(binary_t&) override { return scalar(); }
    bool start_object(std::size_t) override { return open(true, kObject); }
    bool key(string_t& k) override {
        Level& l = stack_.back();
        l.key_ = k;
        if (stack_.size() == 1) l.top_key_ = k;
        return add(kMember + text_cost(k.size()));
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false, kArray); }
    bool end_array() override {
        if (stack_.size() == 2 && stack_[0].object_) out_.array_lengths[stack_[0].top_key_] = stack_.back().count_;
        return close();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        message_ = e.what();
        return false;
    }

private:
    struct Level {
        bool object_ = false;
        uint64_t count_ = 0;
        std::string key_, top_key_;
    };

    bool add(uint64_t bytes) {
        out_.document_bytes += bytes;
        if (out_.document_bytes <= budget_) return true;
        over_ = true;
        return false;
    }
    // A value in an array takes a slot there; in an object its member was counted with the key.
    bool value(uint64_t bytes) {
        if (!stack_.empty() && !stack_.back().object_) {
            ++stack_.back().count_;
            bytes += kSlot;
        }
        return add(bytes);
    }
    bool scalar() { return value(0); }
    bool open(bool object, uint64_t bytes) {
        if (!value(bytes)) return false;
        if (stack_.size() == 1 && stack_[0].top_key_ == "project") {
            out_.project_uuid.clear();  // a later "project" replaces an earlier one, as in the document
            out_.project_name.clear();
        }
        stack_.push_back({object, 0, {}, {}});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    DataScan& out_;
    uint64_t budget_;
    std::vector<Level> stack_;
    bool over_ = false;
    std::string message_;
};

std::string mib(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); }

}  // namespace

Result<DataScan> scan_data(std::string_view text, uint64_t budget) {
    if (auto nest = ipc::json::check_nesting(text); !nest.ok()) return err("解析 data.json 失败: " + nest.error());
    DataScan out;
    Scanner scanner(out, budget);
    bool done = false;
    try {
        done = Json::sax_parse(text.begin(), text.end(), &scanner);
    } catch (const std::exception& e) {
        return err(std::string("解析 data.json 失败: ") + e.what());
    }
    if (scanner.over())
        return err("data.json 展开后将超过 " + mib(budget) +
                   " MB 内存（其中的值过多），包可能已损坏或被篡改，已拒绝导入");
    if (!done) return err("解析 data.json 失败: " + scanner.parse_message());
    return out;
}

}  // namespace telka_desktop_lib::store::pkg
