// The processes below a program and what they hold together, for tests and
// benches that measure a program with its copies. PSS counts the pages copies
// share after a fork once, which is what the machine gives them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorla_test {

// `root` first, then every process below it (from /proc's child lists).
std::vector<pid_t> process_tree(pid_t root);

struct TreeMemory {
    uint64_t rss = 0;  // bytes
    uint64_t pss = 0;  // bytes
    size_t processes = 0;
};
// One process's resident and proportional sizes (zero once it is gone).
TreeMemory memory_of(pid_t pid);
// The sums over the tree below `root`.
TreeMemory tree_memory(pid_t root);

}  // namespace vorla_test
