// The tag that names a file's temporary file: unpredictable, so that no one can lay a name in
// its way beforehand, and known to the run before any file is made under it.
#include <string.h>

#include "install/install.h"
#include "install/safe_write.h"
#include "platform/file_system.h"

char run_temporary_tag[TEMPORARY_TAG_SIZE];

int new_temporary_tag(char tag[TEMPORARY_TAG_SIZE])
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[TEMPORARY_TAG_SIZE - 2];
    if (random_bytes(bytes, sizeof bytes) != 0)
        return -1;
    tag[0] = '.';
    for (size_t i = 0; i < sizeof bytes; i++)
        tag[i + 1] = alphabet[bytes[i] % (sizeof alphabet - 1)];
    tag[TEMPORARY_TAG_SIZE - 1] = '\0';
    return 0;
}

int temporary_path_of(char temporary[TEMPORARY_PATH_SIZE], const char *path)
{
    char tag[TEMPORARY_TAG_SIZE];
    if (run_temporary_tag[0] != '\0')
        memcpy(tag, run_temporary_tag, sizeof tag);
    else if (new_temporary_tag(tag) != 0)
        return -1;
    size_t length = strlen(path);
    if (length + sizeof tag > TEMPORARY_PATH_SIZE)
        return -1;
    memcpy(temporary, path, length);
    memcpy(temporary + length, tag, sizeof tag);
    return 0;
}

void remove_leftovers(const char *folder, const std::vector<std::string> &files, const std::vector<std::string> &tags)
{
    for (const std::string &tag : tags)
        for (const std::string &file : files) {
            std::string path = folder + file + tag;
            if (path.size() < TEMPORARY_PATH_SIZE)
                remove_own_file(path.c_str());
        }
}
