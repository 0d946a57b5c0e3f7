// Our layer's temporary directory: one that no other local user can plant a file or a link in.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/kernel_api.h"

// /tmp/vantorix-<uid>: made private when missing, and used only while it is still the user's own
// directory, closed to everyone else.
static DWORD private_temp_dir(std::string &path)
{
    uid_t user = geteuid();
    path = "/tmp/vantorix-" + std::to_string((unsigned long)user);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return ERROR_PATH_NOT_FOUND;
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return ERROR_PATH_NOT_FOUND;
    if (!S_ISDIR(status.st_mode) || status.st_uid != user || (status.st_mode & 077) != 0)
        return ERROR_ACCESS_DENIED;
    path += '/';
    return 0;
}

DWORD GetTempPathA(DWORD size, char *buffer)
{
    std::string path;
    const char *chosen = getenv("TMPDIR");
    if (chosen != NULL && chosen[0] != '\0') {
        path = chosen;
        if (path.back() != '/')
            path += '/';
    } else {
        DWORD code = private_temp_dir(path);
        if (code != 0) {
            SetLastError(code);
            return 0;
        }
    }
    if (buffer == NULL || path.size() + 1 > size)
        return (DWORD)path.size() + 1;
    memcpy(buffer, path.c_str(), path.size() + 1);
    return (DWORD)path.size();
}
