/*
 * Checks the stream parser by feeding it recorded model replies and comparing the events and the
 * final outcome with expected values. The helpers build one parser per run, pass it the body in
 * one or more chunks, then call finish, and gather the events of both steps in order. The two long
 * recordings cover the OpenAI-style and the Anthropic-style protocol and serve several tests; the
 * rest use short bodies written inline. Further tests call the free functions for stop reasons,
 * event data and HTML detection directly, without a parser.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "llm/sse.hpp"

using namespace telka_desktop_lib::llm::sse;
using K = StreamEvent::Kind;
using OK = StreamOutcome::Kind;

namespace {

// Holds what one complete parser run produced: events from feed and finish in order of arrival,
// and the outcome that finish returned.
struct Parsed {
    std::vector<StreamEvent> events;
    StreamOutcome outcome;
};

// Each call makes its own parser, so no half-read line or token count can leak from one run into
// the next. The chunk borders are the caller's choice and may fall inside a line or a UTF-8
// character.
Parsed run_chunks(StreamProtocol p, const std::vector<std::string>& chunks) {
    StreamParser parser(p);
    Parsed r;
    for (const auto& c : chunks) {
        auto ev = parser.feed(c);
        r.events.insert(r.events.end(), ev.begin(), ev.end());
    }
    // finish comes after the last chunk because it can still yield events, such as a final event
    // with no blank line behind it. Leaving its events out would lose the Finish event in runs
    // that close without an end marker.
    auto [last, oc] = parser.finish();
    r.events.insert(r.events.end(), last.begin(), last.end());
    r.outcome = oc;
    return r;
}

Parsed run_whole(StreamProtocol p, const std::string& body) { return run_chunks(p, {body}); }

// Stream ids differ per parser; default tool-call ids carry them. Normalise.
void strip_ids(Parsed& r) {
    // Keeps the part from the last underscore on, so the call's number still counts in
    // comparisons: "call_abc_1" becomes "call_X_1". Ids without the "call_" prefix, such as "tu1",
    // stay as they are.
    for (auto& e : r.events)
        if (e.id.starts_with("call_")) e.id = "call_X" + e.id.substr(e.id.rfind('_'));
}

// Expects text with bare LF line ends. Only real line feeds are swapped; a JSON escape written as
// backslash and n is two other characters and passes through.
std::string with_eol(const std::string& lf_text, const std::string& eol) {
    std::string out;
    for (char c : lf_text) {
        if (c == '\n') out += eol;
        else out += c;
    }
    return out;
}

// Besides the text it carries lines that must yield no event: a comment starting with a colon, an
// id and a retry field. The usage object comes after the chunk with finish_reason and has an empty
// choices array, so a parser that stopped at finish_reason would miss the token counts.
const std::string kOpenAi =
    "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\",\"reasoning_content\":\"想一想\"}}]}\n\n"
    ": keep-alive\n"
    "id: 7\n"
    "retry: 100\n"
    "data: {\"choices\":[{\"delta\":{\"content\":\"我方承诺\"}}]}\n\n"
    "data: {\"choices\":[{\"delta\":{\"content\":\"2 小时内响应。\"}}]}\n\n"
    "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n"
    "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":12,\"completion_tokens\":9,\"total_tokens\":21}}\n\n"
    "data: [DONE]\n\n";

// Token counts arrive in two places: message_start gives input 25 and output 1, message_delta
// gives only output 40. Block 0 is thinking and block 1 is text, a ping sits between them, and the
// end is message_stop instead of a [DONE] line.
const std::string kAnthropic =
    "event: message_start\n"
    "data: {\"type\":\"message_start\",\"message\":{\"id\":\"m1\",\"usage\":{\"input_tokens\":25,\"output_tokens\":1}}}\n\n"
    "event: content_block_start\n"
    "data: {\"type\":\"content_block_start\",\"index\":0,\"content_block\":{\"type\":\"thinking\",\"thinking\":\"\"}}\n\n"
    "event: content_block_delta\n"
    "data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"thinking_delta\",\"thinking\":\"先想\"}}\n\n"
    "event: content_block_start\n"
    "data: {\"type\":\"content_block_start\",\"index\":1,\"content_block\":{\"type\":\"text\",\"text\":\"\"}}\n\n"
    "event: ping\n"
    "data: {\"type\":\"ping\"}\n\n"
    "event: content_block_delta\n"
    "data: {\"type\":\"content_block_delta\",\"index\":1,\"delta\":{\"type\":\"text_delta\",\"text\":\"售后服务\"}}\n\n"
    "event: content_block_delta\n"
    "data: {\"type\":\"content_block_delta\",\"index\":1,\"delta\":{\"type\":\"text_delta\",\"text\":\"响应机制🙂\"}}\n\n"
    "event: content_block_stop\n"
    "data: {\"type\":\"content_block_stop\",\"index\":1}\n\n"
    "event: message_delta\n"
    "data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"},\"usage\":{\"output_tokens\":40}}\n\n"
    "event: message_stop\n"
    "data: {\"type\":\"message_stop\"}\n\n";

// Joins the text of one event kind, so a check on the full text does not depend on how many deltas
// carried it.
std::string texts(const Parsed& r, K kind) {
    std::string s;
    for (const auto& e : r.events)
        if (e.kind == kind) s += e.text;
    return s;
}

}  // namespace

// The same recorded stream fed whole, byte by byte and split at every offset
// gives the same events and outcome, for every line-end style and with a BOM.
TEST(SseParser, ChunkingNeverChangesEvents) {
    struct Case { const char* name; StreamProtocol p; const std::string* body; };
    const Case cases[] = {{"openai", StreamProtocol::OpenAiCompatible, &kOpenAi},
                          {"anthropic", StreamProtocol::Anthropic, &kAnthropic}};
    for (const auto& c : cases) {
        // The reference is the LF body without BOM, fed as one chunk. All variants below are
        // compared with it, not with a written list of events.
        Parsed reference = run_whole(c.p, *c.body);
        strip_ids(reference);
        // Without this check a parser that failed the same way in every variant would still
        // compare equal.
        ASSERT_EQ(reference.outcome.kind, OK::Complete) << c.name;
        for (std::string eol : {"\n", "\r\n", "\r"}) {
            for (bool bom : {false, true}) {
                // The BOM is three bytes, so the splits at offsets 1 and 2 below cut through it
                // and the parser has to recognise it across two chunks.
                std::string body = (bom ? "\xEF\xBB\xBF" : "") + with_eol(*c.body, eol);
                SCOPED_TRACE(std::string(c.name) + " eol=" + std::to_string(eol.size()) + (bom ? " bom" : ""));
                Parsed whole = run_whole(c.p, body);
                strip_ids(whole);
                EXPECT_EQ(whole.events, reference.events);
                EXPECT_EQ(whole.outcome, reference.outcome);
                std::vector<std::string> bytes;
                // Builds a one-byte string per char, so each Chinese character arrives in three
                // chunks and the emoji in four. With CRLF the two halves of a line end also come
                // in separate calls.
                for (char ch : body) bytes.emplace_back(1, ch);
                Parsed bb = run_chunks(c.p, bytes);
                strip_ids(bb);
                EXPECT_EQ(bb.events, reference.events);
                EXPECT_EQ(bb.outcome, reference.outcome);
                // Both ends are included: k = 0 gives an empty first chunk and k = body.size() an
                // empty second one, so an empty feed must change nothing.
                for (std::size_t k = 0; k <= body.size(); ++k) {
                    Parsed split = run_chunks(c.p, {body.substr(0, k), body.substr(k)});
                    strip_ids(split);
                    // ASSERT ends the test at the first bad offset; a plain EXPECT could print one
                    // failure for each byte of the body.
                    ASSERT_EQ(split.events, reference.events) << "split at " << k;
                    ASSERT_EQ(split.outcome, reference.outcome) << "split at " << k;
                }
            }
        }
    }
}

TEST(SseParser, OpenAiStreamEventsAndOutcome) {
    Parsed r = run_whole(StreamProtocol::OpenAiCompatible, kOpenAi);
    // The two content deltas join without a separator, and the reasoning text must not be mixed
    // in.
    EXPECT_EQ(texts(r, K::TextDelta), "我方承诺2 小时内响应。");
    EXPECT_EQ(texts(r, K::ReasoningDelta), "想一想");
    EXPECT_EQ(r.outcome.kind, OK::Complete);
    EXPECT_EQ(r.outcome.stop.kind, StopReason::Kind::EndTurn);
    EXPECT_EQ(r.outcome.input_tokens, 12u);
    EXPECT_EQ(r.outcome.output_tokens, 9u);
    ASSERT_FALSE(r.events.empty());
    // Finish has to be last although finish_reason arrives before the usage chunk. A consumer can
    // therefore treat it as the end and already have the token counts.
    EXPECT_EQ(r.events.back().kind, K::Finish);
}

TEST(SseParser, AnthropicUsageAndMultibyteText) {
    Parsed r = run_whole(StreamProtocol::Anthropic, kAnthropic);
    EXPECT_EQ(texts(r, K::TextDelta), "售后服务响应机制🙂");
    EXPECT_EQ(texts(r, K::ReasoningDelta), "先想");
    std::vector<std::pair<uint32_t, uint32_t>> usage;
    for (const auto& e : r.events)
        if (e.kind == K::UsageUpdate) usage.emplace_back(e.input_tokens, e.output_tokens);
    // The second update repeats input 25 although message_delta names only output_tokens: a count
    // that is absent keeps its earlier value instead of falling back to 0.
    EXPECT_EQ(usage, (std::vector<std::pair<uint32_t, uint32_t>>{{25, 1}, {25, 40}}));
    EXPECT_EQ(r.outcome.kind, OK::Complete);
    EXPECT_EQ(r.outcome.input_tokens, 25u);
    EXPECT_EQ(r.outcome.output_tokens, 40u);
    for (const auto& e : r.events) {
        // The text block has index 1 on the wire and keeps that number in its events.
        if (e.kind == K::TextDelta) { EXPECT_EQ(e.index, 1u); }
    }
}

// The marker closes the stream for good: the "late" delta in the next chunk adds no text. No
// finish_reason was sent, so the marker alone gives Complete with EndTurn.
TEST(SseParser, DoneMarkerEndsDataAndDefaultsToEndTurn) {
    Parsed r = run_chunks(StreamProtocol::OpenAiCompatible,
                       {"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\ndata: [DONE]\n\n",
                        "data: {\"choices\":[{\"delta\":{\"content\":\"late\"}}]}\n\n"});
    EXPECT_EQ(texts(r, K::TextDelta), "a");
    EXPECT_EQ(r.outcome.kind, OK::Complete);
    EXPECT_EQ(r.outcome.stop.kind, StopReason::Kind::EndTurn);
}

// Data lines of one event are joined with a line feed first. In the first body that gives one
// valid JSON value, since a line feed between tokens is plain whitespace. In the second the joined
// text is two values and not valid JSON as a whole, so the lines are read separately and give "x"
// and then "y".
TEST(SseParser, TwoDataLinesJoinedOrReadOneByOne) {
    // One JSON value spread over two lines.
    Parsed a = run_whole(StreamProtocol::OpenAiCompatible,
                      "data: {\"choices\":[{\"delta\":\ndata: {\"content\":\"x\"}}]}\n\ndata: [DONE]\n\n");
    EXPECT_EQ(texts(a, K::TextDelta), "x");
    // Two complete objects in one event: each read in turn.
    Parsed b = run_whole(StreamProtocol::OpenAiCompatible,
                      "data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n"
                      "data: {\"choices\":[{\"delta\":{\"content\":\"y\"}}]}\n\ndata: [DONE]\n\n");
    EXPECT_EQ(texts(b, K::TextDelta), "xy");
}

// The rows show where the message comes from: error.message if there is one, the error itself if
// it is a string, else the JSON text of the error object. For an Anthropic error event without an
// error object it is the top-level message, and failing that the whole data text.
TEST(SseParser, ErrorsBecomeEventsAndFailedOutcome) {
    struct Case { StreamProtocol p; std::string body; std::string msg; };
    const Case cases[] = {
        {StreamProtocol::OpenAiCompatible, "data: {\"error\":{\"message\":\"quota exceeded\",\"code\":1}}\n\n", "quota exceeded"},
        {StreamProtocol::OpenAiCompatible, "data: {\"error\":\"boom\"}\n\n", "boom"},
        {StreamProtocol::OpenAiCompatible, "data: {\"error\":{\"code\":7}}\n\n", "{\"code\":7}"},
        {StreamProtocol::Anthropic, "event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\",\"message\":\"Overloaded\"}}\n\n", "Overloaded"},
        {StreamProtocol::Anthropic, "event: error\ndata: {\"message\":\"bad\"}\n\n", "bad"},
        {StreamProtocol::Anthropic, "event: error\ndata: {\"type\":\"x\"}\n\n", "{\"type\":\"x\"}"},
    };
    for (const auto& c : cases) {
        // A normal text delta follows each error. In the OpenAI rows it would show up as a second
        // event if the parser went on reading after the error.
        Parsed r = run_whole(c.p, c.body + "data: {\"choices\":[{\"delta\":{\"content\":\"ignored\"}}]}\n\n");
        ASSERT_EQ(r.events.size(), 1u) << c.body;
        EXPECT_EQ(r.events[0].kind, K::StreamError);
        EXPECT_EQ(r.events[0].text, c.msg);
        EXPECT_EQ(r.outcome.kind, OK::Failed);
        EXPECT_EQ(r.outcome.text, c.msg);
    }
    // An error key holding null does not count as an error. The same chunk carries both text and
    // finish_reason, and both must be used.
    Parsed nul = run_whole(StreamProtocol::OpenAiCompatible,
                        "data: {\"error\":null,\"choices\":[{\"delta\":{\"content\":\"ok\"},\"finish_reason\":\"stop\"}]}\n\n");
    EXPECT_EQ(texts(nul, K::TextDelta), "ok");
    EXPECT_EQ(nul.outcome.kind, OK::Complete);
}

// A body that is no event stream is handed back in outcome.text, so the caller can show or inspect
// it. An empty body has nothing to hand back and counts as Truncated.
TEST(SseParser, NotEventStreamBodies) {
    const std::string html = "<!DOCTYPE html>\n<html><head><title>404</title></head>\n<body>Not Found</body></html>\n";
    Parsed h = run_whole(StreamProtocol::OpenAiCompatible, html);
    ASSERT_EQ(h.outcome.kind, OK::NotEventStream);
    EXPECT_TRUE(looks_like_html(h.outcome.text));
    // "Not Found" stands on the third line of the page, so the kept text must reach past the first
    // line.
    EXPECT_NE(h.outcome.text.find("Not Found"), std::string::npos);

    const std::string js = "{\"id\":\"x\",\"choices\":[{\"message\":{\"content\":\"hi\"},\"finish_reason\":\"stop\"}]}";
    Parsed j = run_whole(StreamProtocol::OpenAiCompatible, js);
    ASSERT_EQ(j.outcome.kind, OK::NotEventStream);
    // This body has no line end at all, so it is still a pending line when finish is called, and
    // it must come back unchanged.
    EXPECT_EQ(j.outcome.text, js);
    EXPECT_FALSE(looks_like_html(j.outcome.text));

    Parsed empty = run_whole(StreamProtocol::OpenAiCompatible, "");
    EXPECT_EQ(empty.outcome.kind, OK::Truncated);
}

// Only the start of the text decides, in any letter case, after skipping blanks, a BOM and the
// ideographic space (E3 80 80). An XML prolog counts as HTML; a bare head tag does not, nor does
// JSON that merely has an html tag inside a string.
TEST(SseParser, LooksLikeHtml) {
    struct Case { std::string text; bool html; };
    const Case cases[] = {
        {"<!doctype html><p>x", true},
        {"  \xEF\xBB\xBF\xE3\x80\x80<HTML lang=zh>", true},
        {"<?xml version=\"1.0\"?><html>", true},
        {"<head></head>", false},
        {"{\"html\":\"<html>\"}", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(looks_like_html(c.text), c.html) << c.text;
}

// Text received before the break is still delivered; only the outcome tells that the reply is
// incomplete. A finish_reason is enough for Complete even when no [DONE] follows, as the second
// body shows.
TEST(SseParser, TruncatedWithoutEndMarker) {
    Parsed r = run_whole(StreamProtocol::OpenAiCompatible, "data: {\"choices\":[{\"delta\":{\"content\":\"半截\"}}]}\n\n");
    EXPECT_EQ(texts(r, K::TextDelta), "半截");
    EXPECT_EQ(r.outcome.kind, OK::Truncated);
    // The last event without a trailing blank line is still dispatched at finish.
    Parsed last = run_whole(StreamProtocol::OpenAiCompatible, "data: {\"choices\":[{\"delta\":{\"content\":\"z\"},\"finish_reason\":\"length\"}]}");
    EXPECT_EQ(texts(last, K::TextDelta), "z");
    EXPECT_EQ(last.outcome.kind, OK::Complete);
    EXPECT_EQ(last.outcome.stop.kind, StopReason::Kind::MaxTokens);
}

TEST(SseParser, OpenAiToolCallStreaming) {
    Parsed r = run_whole(StreamProtocol::OpenAiCompatible,
        "data: {\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"id\":\"call_a\",\"function\":{\"name\":\"lookup\",\"arguments\":\"\"}}]}}]}\n\n"
        "data: {\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"function\":{\"arguments\":\"{\\\"q\\\":\"}}]}}]}\n\n"
        "data: {\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"function\":{\"arguments\":\"1}\"}}]}}]}\n\n"
        "data: [DONE]\n\n");
    // Four events from four data blocks, but not one each: the empty arguments string in the first
    // block gives no delta, and [DONE] gives the Finish event.
    ASSERT_EQ(r.events.size(), 4u);
    EXPECT_EQ(r.events[0].kind, K::ToolCallStart);
    EXPECT_EQ(r.events[0].id, "call_a");
    EXPECT_EQ(r.events[0].name, "lookup");
    // Index 0 on the wire is reported as 1, so tool calls in this protocol do not share their
    // number with the wire index.
    EXPECT_EQ(r.events[0].index, 1u);
    EXPECT_EQ(r.events[1].kind, K::ToolCallArgsDelta);
    EXPECT_EQ(r.events[1].text, "{\"q\":");
    EXPECT_EQ(r.events[2].text, "1}");
    EXPECT_EQ(r.events[3].kind, K::Finish);
    // No finish_reason was sent. After a tool call the default is ToolUse, not the EndTurn that a
    // plain text stream gets.
    EXPECT_EQ(r.outcome.stop.kind, StopReason::Kind::ToolUse);
}

// This call has a name but neither id nor index. Its start is held back while feeding, and finish
// announces it with a default id before the Finish event.
TEST(SseParser, ToolCallWithoutIdAnnouncedAtFinish) {
    StreamParser p(StreamProtocol::OpenAiCompatible);
    auto ev = p.feed("data: {\"choices\":[{\"delta\":{\"tool_calls\":[{\"function\":{\"name\":\"f\"}}]},\"finish_reason\":\"tool_calls\"}]}\n\n");
    EXPECT_TRUE(ev.empty());
    auto [last, oc] = p.finish();
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].kind, K::ToolCallStart);
    // The default id is built from the parser's stream id and the call's number, here 1. It
    // differs between parsers, which is why whole runs are compared only after strip_ids.
    EXPECT_EQ(last[0].id, "call_" + p.stream_id() + "_1");
    EXPECT_EQ(oc.stop.kind, StopReason::Kind::ToolUse);
}

// There are no "event:" lines here, so the type inside the JSON must be enough. The empty input
// object of the start block gives no arguments delta, and the stop_reason in message_delta gives
// Complete even without message_stop.
TEST(SseParser, AnthropicToolUse) {
    Parsed r = run_whole(StreamProtocol::Anthropic,
        "data: {\"type\":\"content_block_start\",\"index\":2,\"content_block\":{\"type\":\"tool_use\",\"id\":\"tu1\",\"name\":\"get\",\"input\":{}}}\n\n"
        "data: {\"type\":\"content_block_delta\",\"index\":2,\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":\"{}\"}}\n\n"
        "data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"tool_use\"}}\n\n");
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0].kind, K::ToolCallStart);
    EXPECT_EQ(r.events[0].id, "tu1");
    EXPECT_EQ(r.events[1].kind, K::ToolCallArgsDelta);
    EXPECT_EQ(r.outcome.kind, OK::Complete);
    EXPECT_EQ(r.outcome.stop.kind, StopReason::Kind::ToolUse);
}

// parse_stop_reason knows only the Anthropic words and maps "stop", "length" and "tool_calls" to
// Other. parse_finish_reason takes both vocabularies, so "length" and "max_tokens" both give
// MaxTokens.
TEST(SseParser, StopReasonTables) {
    struct Case { const char* text; StopReason::Kind anth; StopReason::Kind oai; };
    using S = StopReason::Kind;
    const Case cases[] = {
        {"end_turn", S::EndTurn, S::EndTurn},   {"stop", S::Other, S::EndTurn},
        {"tool_use", S::ToolUse, S::ToolUse},   {"tool_calls", S::Other, S::ToolUse},
        {"function_call", S::Other, S::ToolUse}, {"max_tokens", S::MaxTokens, S::MaxTokens},
        {"length", S::Other, S::MaxTokens},     {"stop_sequence", S::StopSequence, S::StopSequence},
        {"refusal", S::Refusal, S::Refusal},    {"pause_turn", S::PauseTurn, S::PauseTurn},
        {"content_filter", S::Other, S::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_stop_reason(c.text).kind, c.anth) << c.text;
        EXPECT_EQ(parse_finish_reason(c.text).kind, c.oai) << c.text;
    }
    // A reason that maps to Other keeps its original word as its name, while a known one gets the
    // common name: "length" is reported as "max_tokens".
    EXPECT_EQ(parse_finish_reason("content_filter").name(), "content_filter");
    EXPECT_EQ(parse_finish_reason("length").name(), "max_tokens");
}

TEST(SseParser, InvalidUtf8BecomesReplacementCharacter) {
    Parsed r = run_whole(StreamProtocol::OpenAiCompatible,
                      "data: {\"choices\":[{\"delta\":{\"content\":\"a\xFF\xE4\xB8\"}}]}\n\ndata: [DONE]\n\n");
    // Two replacement characters, not three: FF can never start a character and gives one, and E4
    // B8 is the cut-off start of a three-byte character and gives one for both bytes.
    EXPECT_EQ(texts(r, K::TextDelta), "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(SseParser, ParseEventData) {
    EXPECT_EQ(parse_event_data("  [DONE] ").kind, EventData::Kind::Done);
    EXPECT_EQ(parse_event_data("{\"a\":1}").kind, EventData::Kind::Json);
    EXPECT_EQ(parse_event_data("{\"a\":").kind, EventData::Kind::Unreadable);
    // The brackets are never closed, so the text cannot be valid; the depth of 10000 checks that
    // the reader returns an answer instead of running out of stack.
    EXPECT_EQ(parse_event_data(std::string(10000, '[')).kind, EventData::Kind::Unreadable);
}

// An endless line without a line end is held only up to the cap.
TEST(SseParser, PendingLineIsCapped) {
    // One million bytes go in without a line end against a cap of 4096, so pending_bytes shows
    // whether the surplus is really dropped. Feeding in pieces of 1000 also makes the cap fall
    // inside a chunk, as 4096 is no multiple of 1000.
    StreamLimits lim;
    lim.max_line_bytes = 4096;
    StreamParser p(StreamProtocol::OpenAiCompatible, lim);
    std::string chunk(1000, 'x');
    for (int i = 0; i < 1000; ++i) p.feed(chunk);
    EXPECT_LE(p.pending_bytes(), 4096u);
    // After the cut line ends, a normal event still goes through.
    auto ev = p.feed("\ndata: {\"choices\":[{\"delta\":{\"content\":\"ok\"}}]}\n\n");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].text, "ok");
}

TEST(SseParser, JsonReadingRules) {
    struct Case { std::string data; EventData::Kind kind; };
    using EK = EventData::Kind;
    // Strict JSON is required: a surrogate escape needs its partner, a raw tab inside a string is
    // refused, and so are leading zeros, a point without digits, a trailing comma and text after
    // the value. Blanks around a value are fine, and a bare string counts as JSON. Empty data is
    // Unreadable.
    const Case cases[] = {
        {R"({"a":"\ud83d\ude42"})", EK::Json}, {R"({"a":"\ud83d"})", EK::Unreadable},
        {R"({"a":"\ude42"})", EK::Unreadable},  {"{\"a\":\"x\ty\"}", EK::Unreadable},
        {R"({"a":01})", EK::Unreadable},         {R"({"a":-0.5e+3})", EK::Json},
        {R"({"a":1.})", EK::Unreadable},         {R"([1,2,])", EK::Unreadable},
        {R"({"a":1} x)", EK::Unreadable},        {R"( "text" )", EK::Json},
        {R"({"a":tru})", EK::Unreadable},        {"", EK::Unreadable},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_event_data(c.data).kind, c.kind) << c.data;

    // The usage lines test odd numbers. 5000000000 does not fit in 32 bits and is held at
    // 4294967295, and 25.0, written as a fraction, is read as 0. In the next line prompt_tokens is
    // 0, so input_tokens supplies 7.
    Parsed r = run_whole(StreamProtocol::OpenAiCompatible,
        "data: {\"choices\":[{\"delta\":{\"content\":\"\\u6211\\ud83d\\ude42\\n\"}}]}\n\n"
        "data: {\"usage\":{\"prompt_tokens\":5000000000,\"completion_tokens\":25.0}}\n\n"
        "data: {\"usage\":{\"prompt_tokens\":0,\"input_tokens\":7,\"output_tokens\":3}}\n\n"
        "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}],\"choices\":[{\"delta\":{\"content\":\"last\"}}]}\n\n"
        "data: [DONE]\n\n");
    EXPECT_EQ(texts(r, K::TextDelta), "我🙂\nlast");  // a repeated key keeps its last value
    // The later usage object replaces the earlier one, so the huge first value does not survive
    // into the outcome.
    EXPECT_EQ(r.outcome.input_tokens, 7u);
    EXPECT_EQ(r.outcome.output_tokens, 3u);
    std::vector<std::pair<uint32_t, uint32_t>> usage;
    for (const auto& e : r.events)
        if (e.kind == K::UsageUpdate) usage.emplace_back(e.input_tokens, e.output_tokens);
    EXPECT_EQ(usage, (std::vector<std::pair<uint32_t, uint32_t>>{{4294967295u, 0}, {7, 3}}));
}
