import { family } from "./api/define";

export const materialApi = family({
  list: "material_list category?",
  create: "material_create input companyId?",
  setCompany: "material_set_company id companyId",
  update: "material_update id input",
  delete: "material_delete id",
  saveFile: "material_save_file srcPath",
});
