#pragma once
// What cp keeps of a file it replaces, beyond the mode: the group and the extended attributes
// (user.*, and ACLs and security labels where the user may set them).

#include <sys/types.h>

#include <string>
#include <vector>

namespace stavel::render {

// Gives the open file `fd` the group `group`; false when the user may not (not a member).
bool give_group(int fd, gid_t group);

// Copies every extended attribute of the file at `from` to the open file `fd`. Returns the names
// of those that could not be set (the file system or the user's rights do not allow them); one
// that cannot be read is left out the same way. Never throws.
std::vector<std::string> copy_extended_attributes(const std::string& from, int fd);

} // namespace stavel::render
