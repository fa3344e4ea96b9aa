import { family } from "./api/define";

export const llmApi = family({
  task: "llm_chat task text",
  embed: "llm_embed texts",
  usageSummary: "llm_usage_summary days?",
  logList: "llm_log_list limit?",
  logClear: "llm_log_clear",
  logPrune: "llm_log_prune days? maxRows?",
});
