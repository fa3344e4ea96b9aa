// spdlog and the fmt functions it calls, compiled into the program from the
// installed headers instead of bound from libspdlog and libfmt at every start:
// the two shared libraries cost each start of the command-line tool about as
// much symbol binding as all of SQLite. Every other unit includes the headers
// as for the compiled library (SPDLOG_COMPILED_LIB), so the out-of-line
// functions below are the only copies; the explicit instantiations are the
// ones the shared builds carry.
#include <fmt/format-inl.h>

#include <spdlog/common-inl.h>
#include <spdlog/details/backtracer-inl.h>
#include <spdlog/details/file_helper-inl.h>
#include <spdlog/details/log_msg-inl.h>
#include <spdlog/details/log_msg_buffer-inl.h>
#include <spdlog/details/os-inl.h>
#include <spdlog/details/periodic_worker-inl.h>
#include <spdlog/details/registry-inl.h>
#include <spdlog/details/null_mutex.h>
#include <spdlog/details/console_globals.h>
#include <spdlog/logger-inl.h>
#include <spdlog/pattern_formatter-inl.h>
#include <spdlog/sinks/ansicolor_sink-inl.h>
#include <spdlog/sinks/base_sink-inl.h>
#include <spdlog/sinks/rotating_file_sink-inl.h>
#include <spdlog/sinks/sink-inl.h>
#include <spdlog/sinks/stdout_color_sinks-inl.h>
#include <spdlog/sinks/stdout_sinks-inl.h>
#include <spdlog/spdlog-inl.h>

#include <mutex>

FMT_BEGIN_NAMESPACE
namespace detail {
template FMT_API auto dragonbox::to_decimal(float x) noexcept -> dragonbox::decimal_fp<float>;
template FMT_API auto dragonbox::to_decimal(double x) noexcept -> dragonbox::decimal_fp<double>;
template FMT_API locale_ref::locale_ref(const std::locale& loc);
template FMT_API auto locale_ref::get<std::locale>() const -> std::locale;
template FMT_API auto thousands_sep_impl(locale_ref) -> thousands_sep_result<char>;
template FMT_API auto decimal_point_impl(locale_ref) -> char;
template FMT_API void buffer<char>::append(const char*, const char*);
template FMT_API void vformat_to(buffer<char>&, string_view, basic_format_args<FMT_BUFFER_CONTEXT(char)>, locale_ref);
template FMT_API auto thousands_sep_impl(locale_ref) -> thousands_sep_result<wchar_t>;
template FMT_API auto decimal_point_impl(locale_ref) -> wchar_t;
template FMT_API void buffer<wchar_t>::append(const wchar_t*, const wchar_t*);
}  // namespace detail
FMT_END_NAMESPACE

template SPDLOG_API spdlog::logger::logger(std::string name, sinks_init_list::iterator begin,
                                           sinks_init_list::iterator end);
// A sink template for both of the console's lock kinds.
#define VORLA_SPDLOG_CONSOLE_SINK(tmpl)                                         \
    template class SPDLOG_API spdlog::sinks::tmpl<spdlog::details::console_mutex>; \
    template class SPDLOG_API spdlog::sinks::tmpl<spdlog::details::console_nullmutex>

template class SPDLOG_API spdlog::sinks::base_sink<std::mutex>;
template class SPDLOG_API spdlog::sinks::base_sink<spdlog::details::null_mutex>;
template class SPDLOG_API spdlog::sinks::rotating_file_sink<std::mutex>;
template class SPDLOG_API spdlog::sinks::rotating_file_sink<spdlog::details::null_mutex>;
VORLA_SPDLOG_CONSOLE_SINK(stdout_sink_base);
VORLA_SPDLOG_CONSOLE_SINK(stdout_sink);
VORLA_SPDLOG_CONSOLE_SINK(stderr_sink);
// The registry's default logger writes through the coloured console sink.
VORLA_SPDLOG_CONSOLE_SINK(ansicolor_sink);
VORLA_SPDLOG_CONSOLE_SINK(ansicolor_stdout_sink);
VORLA_SPDLOG_CONSOLE_SINK(ansicolor_stderr_sink);
