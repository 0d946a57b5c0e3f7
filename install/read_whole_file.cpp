// Reading a whole file, and the form the record keeps of one.
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include "install/folder_access.h"
#include "install/install.h"
#include "install/install_record.h"
#include "install/safe_write.h"
#include "recognize/recognize.h"

int read_whole_file(const char *path, std::string &bytes)
{
    bytes.clear();
    struct stat status;
    if (path_status(path, &status) != 0)
        return -1;
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    FILE *file = open_for_reading(path);
    if (file == NULL)
        return -1;
    // Straight into bytes, without the stream's own buffer, as large as the stat says; what a
    // file that grows meanwhile adds is read after it.
    setvbuf(file, NULL, _IONBF, 0);
    bytes.resize((size_t)status.st_size);
    size_t count = bytes.empty() ? 0 : fread(&bytes[0], 1, bytes.size(), file);
    bytes.resize(count);
    char buffer[65536];
    while ((count = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, count);
    int cause = ferror(file) != 0 ? EIO : 0;
    fclose(file);
    errno = cause;
    return cause == 0 ? 0 : -1;
}

std::string record_form(const void *bytes, size_t size)
{
    char form[48];
    uint32_t sum = posix_cksum(bytes, size);
    snprintf(form, sizeof form, "%lu %lu", (unsigned long)size, (unsigned long)sum);
    return form;
}
