// The table of every named command the dispatcher knows: serving subsystem,
// synchronous or asynchronous, shared state, argument keys in reading order
// (a trailing '?' marks an optional key), progress payload and result kind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::ipc {

// The subsystem serving a command; the value is the subsystem's number.
enum class Subsystem : uint8_t {
    Core = 1,         // application core and database
    Ipc = 2,          // command layer and data shapes
    Llm = 3,          // AI model access
    Tender = 4,       // tender projects and file intake
    Company = 5,      // company profile and libraries
    Reading = 6,      // document reading
    Parsing = 7,      // tender parsing and requirement analysis
    Kb = 8,           // knowledge base
    BidStore = 9,     // bid document store and editing
    Writing = 10,     // AI writing assistance
    LongForm = 11,    // long-form bid generation
    WordExport = 12,  // Word export
    Coverage = 13,    // requirement coverage and deviations
    Precheck = 14,    // pre-submission checks
    Ocr = 15,         // OCR
    OfdRead = 16,     // OFD reading and signatures
    OfdWrite = 17,    // OFD conversion and writing
    PdfExport = 18,   // typesetting and PDF export
    Packages = 19,    // project packages and backups
    Shell = 20,       // desktop shell and updates
};
inline constexpr int kSubsystemCount = 20;

enum class Exec : uint8_t { Sync, Async };
// Shared state taken besides `db` (read after it).
enum class State : uint8_t { None, ParseJobs, GenJobs, KbJobs, UpdateState };
// What the command's `onProgress` channel carries.
enum class Payload : uint8_t { None, Gen, Step, KbDoc, Page, UpdateDownload, EngineDownload };
enum class ResultKind : uint8_t { Null, I64, U64, Bool, Text, TextOrNull, TextList, Record };

struct CommandSpec {
    std::string_view name;
    Subsystem subsystem;
    Exec exec;
    bool db;
    State state;
    std::string_view keys;  // space separated, reading order; "key?" is optional
    Payload progress;
    ResultKind result;
};

struct ArgKey {
    std::string_view key;
    bool optional;
};

inline constexpr size_t kCommandCount = 234;

// All rows, by subsystem then name.
std::span<const CommandSpec> command_table();
// The row of an exact name (byte for byte, case-sensitive), or nullptr.
const CommandSpec* find_command(std::string_view name);
// The argument keys of a row, in reading order.
std::vector<ArgKey> arg_keys(const CommandSpec& c);
// Whether `key` is one of the row's keys.
bool has_key(const CommandSpec& c, std::string_view key);

// The subsystem's number (1..20).
constexpr int number(Subsystem s) { return static_cast<int>(s); }
// The enumerator's name ("BidStore") and the subsystem's title ("Bid document store and editing").
const char* to_string(Subsystem s);
const char* title(Subsystem s);
const char* to_string(Exec e);
const char* to_string(State s);
const char* to_string(Payload p);
const char* to_string(ResultKind r);

}  // namespace telka_desktop_lib::ipc
