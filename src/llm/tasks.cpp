/*
 * Runs one writing task as a single model call: the text is trimmed, cut to the task's character
 * limit and sent as the user message after the task's prefix.
 */
#include "llm/tasks.hpp"

#include <vector>

#include "llm/chat.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::llm::tasks {

Result<std::string> llm_chat(const CallCtx& ctx, const ConfigLoader& load, ChatTask task, std::string_view text_in) {
    std::string_view trimmed = util::trim_ws(text_in);
    if (trimmed.empty()) return err(kNothingToProcess);
    const prompts::ChatTaskParams p = prompts::chat_task_params(task);
    const std::string cut = util::take_chars(trimmed, p.input_chars);

    // The configuration is loaded only after the blank check, so blank text reports
    // kNothingToProcess even when loading would fail.
    VORLA_TRY(LlmConfig cfg, load());
    std::vector<ChatMessage> messages{
        {"system", prompts::chat_task_system_prompt(task)},
        {"user", std::string(p.user_prefix) + cut},
    };
    ChatRequest req;
    req.temperature = p.temperature;
    req.max_tokens = p.max_tokens;
    req.json_mode = false;
    VORLA_TRY(ChatReply reply, chat_untruncated(ctx.with_scene(CallScene::of("edit")), cfg, messages, req));
    return reply.content;
}

}  // namespace telka_desktop_lib::llm::tasks
