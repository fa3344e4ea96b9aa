// The skill files as the build embeds them (generated table, catalogue order).
#pragma once

#include <cstddef>

namespace telka_desktop_lib::store::skills {

struct EmbeddedSkillFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedSkillFile kEmbeddedSkillFiles[];
extern const std::size_t kEmbeddedSkillFileCount;

}  // namespace telka_desktop_lib::store::skills
