// The material library (素材库): reusable cases, product documents, parameters
// and images, shared or owned by one company, and the import of a material file
// into the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::material {

struct Material {
    std::int64_t id = 0;
    std::string category, title, content, file_path, tags;
    std::optional<std::int64_t> company_id;
    std::string created_at, updated_at;
};
VORLA_JSON_DECLARE_WRITE(Material)

struct MaterialInput {
    std::string category, title, content, file_path, tags;
};
VORLA_JSON_DECLARE(MaterialInput)

// The twelve file types a material file may have.
const std::vector<std::string>& material_extensions();

Result<Material> map_row(const Stmt& st);
// All materials (or those of one category when it is given and not empty), newest first.
Result<std::vector<Material>> list_materials(Conn& c, std::optional<std::string_view> category);
// Inserts a shared material, then moves it to the company when one is given;
// a failed move leaves the row shared and answers the move's message.
Result<std::int64_t> create_material(Conn& c, const MaterialInput& in, std::optional<std::int64_t> company_id);
Status update_material(Conn& c, std::int64_t id, const MaterialInput& in);
Status delete_material(Conn& c, std::int64_t id);
Status set_company(Conn& c, std::int64_t id, std::optional<std::int64_t> company_id);

std::string copy_error_message(std::string_view error);
std::string new_uuid();

// Copies a user-picked file into `materials` under the data folder and answers
// the stored path. A name that is already taken gets a numbered sibling name,
// so a file another material points to is never overwritten.
Result<std::filesystem::path> save_file(const std::filesystem::path& src);
// The same with an explicit target folder (tests, and callers with their own root).
Result<std::filesystem::path> save_file_into(const std::filesystem::path& src, const std::filesystem::path& dir);

}  // namespace telka_desktop_lib::store::material
