// The end of the process. Work runs on threads nobody joins (the pools' tasks,
// the long jobs' threads, the page read-ahead); when `main` returns, static
// objects are destroyed, and a thread still running then calls into objects
// that are gone (the kept reading copies, the pools' state, the logger). So the
// program's last step closes this gate: from then on `ending()` is true (work
// that loops checks it and stops, bounded copies end as cancelled), and it
// waits for every piece of counted work to finish. When some does not finish
// within the grace time, the process ends at once without destroying statics.
//
//   exit_gate::enter();                    // before handing work to a thread
//   std::thread([] { work(); exit_gate::leave(); }).detach();
//   …
//   return exit_gate::finish(code);        // the last line of main
#pragma once

#include <atomic>
#include <chrono>

namespace telka_desktop_lib::exit_gate {

// How long the end waits for running work: a page in the read-ahead ends
// within a poll of its copy (50 ms) once the gate closes.
inline constexpr std::chrono::milliseconds kGrace{5000};

// True once the gate is closing; work that runs in steps stops at the next one.
bool ending();
// The same as a flag, for waits that poll one (a bounded copy's cancel).
const std::atomic<bool>& ending_flag();

// One more piece of work that must finish before statics go; counted from the
// moment it is handed over (a queued task counts), until leave().
void enter();
void leave();

// Closes the gate and waits up to `grace` for the counted work: true when none
// is left (then no thread of ours runs work any more and statics may go).
bool close(std::chrono::milliseconds grace = kGrace);

// Ends the process now with `code`, after flushing the standard streams and the
// log, without running static destructors or atexit handlers.
[[noreturn]] void end_now(int code);

// close(); `code` when it answered true, else end_now(code).
int finish(int code, std::chrono::milliseconds grace = kGrace);

}  // namespace telka_desktop_lib::exit_gate
