import { family } from "./api/define";

export const practiceApi = family({
  categories: "practice_categories",
  kinds: "practice_kinds",
  import: "practice_import filePath companyId?",
  list: "practice_list",
  sections: "practice_sections docId",
  sectionText: "practice_section_text sectionId",
  update: "practice_update doc",
  setCategory: "practice_set_category sectionId category",
  remove: "practice_delete docId",
  chapterSamples: "practice_chapter_samples projectId chapters",
  candidates: "practice_candidates projectId category",
  choose: "practice_choose projectId category choice?",
});
