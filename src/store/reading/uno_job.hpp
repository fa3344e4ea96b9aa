// Scripts that drive LibreOffice through Python-UNO: the functions every one
// of them starts with, and the run in a work folder with the family aliases.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::pdfconv {

// Python put before every job script; it imports json, subprocess, sys and time
// and defines (the script imports uno itself before it calls the last two):
//   start_office(profile, pipe)  the suite, headless in its own profile, listening on `pipe`
//   stop_office(proc)            waits up to 30 s for the suite to end, then kills it
//   connect_office(proc, pipe, give_up=None)
//                                its component context, or None when it ended, gave
//                                no answer within two minutes or give_up() came true
//   pv(name, value)              a PropertyValue
//   on_main_thread(ctx, proc, work)
//                                work() run on the suite's main thread (seconds
//                                faster for a long document); its value
//   update_indexes(doc)          updates every index of the document, again only
//                                while the text after them still moves (at most
//                                three passes); answers (indexes, passes)
std::string_view uno_prelude();

// A pipe name of its own for one run: "<prefix><process id>_<clock ticks>".
std::string uno_pipe_name(std::string_view prefix);

// Removes LibreOffice's pipe sockets that nobody listens on any more: the
// job pipes named after `uno_pipe_name` and the suite's own single-instance
// pipes of the private profiles, which a killed conversion leaves in `dir`
// (LibreOffice's fixed "/tmp" when empty). Only this user's sockets; one still
// answered is kept. Answers how many were removed. `listed`: the folder's
// names when already read (lib::names_in).
std::size_t sweep_stale_uno_pipes(const std::filesystem::path& dir = {}, const std::vector<std::string>* listed = nullptr);

// Writes `script_name` (the prelude, then `body`) and "fonts.conf" (the
// family aliases) into `work` and runs /usr/bin/python3 on the script with
// `args`, its temporary folder "tmp" in `work`; output lands in stdout.txt /
// stderr.txt there.
Status run_uno_script(const std::filesystem::path& work, const std::string& script_name, std::string_view body,
                      const std::vector<std::string>& args, std::uint64_t limit_secs, const std::string& label);

}  // namespace telka_desktop_lib::store::pdfconv
