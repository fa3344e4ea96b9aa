import { family, send } from "./api/define";

export const byokApi = {
  ...family({
    listProviders: "list_llm_providers",
    getConfig: "byok_get_config",
    setConfig: "byok_set_config input",
    testConnection: "byok_test_connection",
    testEmbedding: "byok_test_embedding",
    diagnose: "byok_diagnose",
    parseAiProfile: "byok_parse_ai_profile text",
    exportAiProfile: "byok_export_ai_profile",
  }),
  verify: (o: { provider: string; baseUrl: string; apiKey?: string | null; model: string }) =>
    send("byok_verify", { provider: o.provider, baseUrl: o.baseUrl, apiKey: o.apiKey ?? null, model: o.model }),
};
