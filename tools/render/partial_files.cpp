/*
 * Names the temporaries that outputs are written to and clears away those left by dead processes.
 * partial_prefix() is the shared key: partial_template() builds a name on it, and writer_of()
 * strips it again to find the process id. A change to the name's layout must therefore be made in
 * both, and in the byte counts.
 */
#include "partial_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace stavel::render {

namespace {

constexpr const char* suffix = ".partial";
constexpr std::size_t random_chars = 6; // mkostemps' XXXXXX
// ".", ".", the largest pid (10 digits), ".", the random part and ".partial".
constexpr std::size_t added_bytes = 1 + 1 + 10 + 1 + random_chars + 8;
constexpr std::size_t name_max = 255;

std::string hash_of(const std::string& name) {
    uint64_t h = 14695981039346656037ull; // FNV-1a
    for (const unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The writer's pid in ".NAME.PID.XXXXXX.partial", or 0 when `entry` is not a temporary of NAME.
pid_t writer_of(const std::string& entry, const std::string& prefix) {
    if (entry.rfind(prefix, 0) != 0 || !ends_with(entry, suffix)) return 0;
    const std::string rest = entry.substr(prefix.size()); // "PID.XXXXXX.partial"
    const std::size_t dot = rest.find('.');
    // The exact length keeps out temporaries of longer names: for "a", the entry
    // ".a.b.42.XXXXXX.partial" has the right prefix but leaves 19 bytes where 16 are expected. A
    // missing dot gives npos, which is also over 10.
    if (dot == 0 || dot > 10 || rest.size() != dot + 1 + random_chars + 8) return 0;
    long long pid = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        if (rest[i] < '0' || rest[i] > '9') return 0;
        pid = pid * 10 + (rest[i] - '0');
    }
    // Ten digits can exceed a pid. Zero must not reach kill(), where it would mean the caller's
    // own process group.
    return pid > 0 && pid <= INT32_MAX ? pid_t(pid) : 0;
}

} // namespace

std::string partial_prefix(const std::string& name) {
    // Counts 10 digits for the pid whatever its real length, so that the writer and a later run
    // pick the same form: 228 + 27 = 255 still fits, and 229 is hashed.
    return "." + (name.size() + added_bytes <= name_max ? name : hash_of(name)) + ".";
}

std::string partial_template(const std::string& folder, const std::string& name) {
    const std::string file = partial_prefix(name) + std::to_string(::getpid()) + ".XXXXXX" + suffix;
    return folder.empty() ? file : folder + "/" + file;
}

void remove_stale_partials(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const std::string prefix = partial_prefix(name);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t writer = writer_of(entry->d_name, prefix);
        // One with this process's own id may still be in use by another output of the same run.
        if (writer == 0 || writer == ::getpid()) continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        // ESRCH: no such process. EPERM means it runs (as someone else): kept.
        if (::kill(writer, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace stavel::render
