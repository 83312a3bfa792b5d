/*
 * Checks with lstat whether the path itself is a symbolic link; a failed lstat answers false.
 */
#include "pc/dos/owner_files.h"

#include <sys/stat.h>

namespace pc::dos::ownerfile {

bool isLink(const std::string& hostPath) {
    struct stat st;
    return lstat(hostPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace pc::dos::ownerfile
