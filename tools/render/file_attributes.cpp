#include "file_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace stavel::render {

namespace {

// listxattr's and getxattr's size-then-fetch, retried when the attribute grows in between.
template <typename Fetch>
bool fetch_sized(std::vector<char>& out, Fetch fetch) {
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size = fetch(nullptr, 0);
        if (size < 0) return false;
        out.resize(std::size_t(size));
        const ssize_t got = fetch(out.data(), out.size());
        if (got >= 0) {
            out.resize(std::size_t(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

} // namespace

bool give_group(int fd, gid_t group) { return ::fchown(fd, uid_t(-1), group) == 0; }

std::vector<std::string> copy_extended_attributes(const std::string& from, int fd) {
    std::vector<std::string> skipped;
    std::vector<char> names;
    if (!fetch_sized(names, [&](char* b, std::size_t n) { return ::listxattr(from.c_str(), b, n); }))
        return skipped; // no attributes, or a file system without them
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (name.empty()) continue;
        std::vector<char> value;
        const bool read =
            fetch_sized(value, [&](char* b, std::size_t n) { return ::getxattr(from.c_str(), name.c_str(), b, n); });
        if (!read) {
            skipped.push_back(name);
            continue;
        }
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0) continue;
        // One the new file has already, such as a security label its folder gives, is not lost.
        std::vector<char> present;
        const bool same =
            fetch_sized(present, [&](char* b, std::size_t n) { return ::fgetxattr(fd, name.c_str(), b, n); }) &&
            present == value;
        if (!same) skipped.push_back(name);
    }
    return skipped;
}

} // namespace stavel::render
