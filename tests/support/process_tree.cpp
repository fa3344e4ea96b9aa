#include "support/process_tree.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vorla_test {

std::vector<pid_t> process_tree(pid_t root) {
    std::vector<pid_t> out;
    std::vector<pid_t> todo{root};
    while (!todo.empty() && out.size() < 4096) {
        const pid_t p = todo.back();
        todo.pop_back();
        out.push_back(p);
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(p) + "/task", ec)) {
            std::ifstream in(task.path() / "children");
            for (pid_t c; in >> c;) todo.push_back(c);
        }
    }
    return out;
}

TreeMemory memory_of(pid_t pid) {
    TreeMemory m;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string key;
        uint64_t kb = 0;
        ls >> key >> kb;
        if (key == "Rss:") m.rss = kb * 1024;
        if (key == "Pss:") m.pss = kb * 1024;
    }
    m.processes = 1;
    return m;
}

TreeMemory tree_memory(pid_t root) {
    TreeMemory sum;
    for (pid_t p : process_tree(root)) {
        const auto m = memory_of(p);
        sum.rss += m.rss;
        sum.pss += m.pss;
        ++sum.processes;
    }
    return sum;
}

}  // namespace vorla_test
