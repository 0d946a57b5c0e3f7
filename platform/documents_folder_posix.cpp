// On POSIX systems the documents folder is the XDG one, else ~/Documents, else the home folder.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/documents_folder.h"

const char documents_folder_fallback[] = "/";

// A path being built in a PATH_SIZE buffer; too_long once anything did not fit.
struct path_builder {
    char *buffer;
    size_t length;
    bool too_long;
};

static void add_bytes(path_builder &path, const char *bytes, size_t count)
{
    if (path.too_long || count > PATH_SIZE - 1 - path.length) {
        path.too_long = true;
        return;
    }
    memcpy(path.buffer + path.length, bytes, count);
    path.length += count;
    path.buffer[path.length] = '\0';
}

// HOME when it is an absolute path, without trailing slashes ("/" becomes ""), else null.
static const char *home_folder(size_t *length)
{
    const char *home = getenv("HOME");
    if (home == NULL || home[0] != '/')
        return NULL;
    size_t n = strlen(home);
    while (n > 0 && home[n - 1] == '/')
        n--;
    *length = n;
    return home;
}

// The home folder followed by rest ("" or starting with "/"); "/" when both are empty.
static int home_path(char *buffer, const char *rest)
{
    size_t home_length;
    const char *home = home_folder(&home_length);
    if (home == NULL)
        return -1;
    path_builder path = {buffer, 0, false};
    buffer[0] = '\0';
    add_bytes(path, home, home_length);
    add_bytes(path, rest, strlen(rest));
    if (path.length == 0)
        add_bytes(path, "/", 1);
    return path.too_long ? -1 : 0;
}

/* user-dirs.dirs, as xdg-user-dirs-update writes it: shell assignments, one per line, such as
       XDG_DOCUMENTS_DIR="$HOME/Documents"
   Lines starting with "#" are comments. The value stands in double quotes, "\" takes the next
   character literally, and it is either "$HOME" followed by nothing or by "/...", or an absolute
   path; no other expansion is defined. A relative value, another variable or a missing closing
   quote leaves the line without effect. Of several valid lines the last one counts, as when the
   shell reads the file. */
static int parse_documents_line(const char *line, char *buffer)
{
    static const char key[] = "XDG_DOCUMENTS_DIR";
    const char *p = line + strspn(line, " \t");
    if (strncmp(p, key, sizeof key - 1) != 0)
        return -1;
    p += sizeof key - 1;
    p += strspn(p, " \t");
    if (*p++ != '=')
        return -1;
    p += strspn(p, " \t");
    if (*p++ != '"')
        return -1;
    path_builder path = {buffer, 0, false};
    buffer[0] = '\0';
    if (strncmp(p, "$HOME", 5) == 0) {
        p += 5;
        if (*p != '/' && *p != '"')
            return -1;
        size_t home_length;
        const char *home = home_folder(&home_length);
        if (home == NULL)
            return -1;
        add_bytes(path, home, home_length);
        if (*p == '"' && home_length == 0)
            add_bytes(path, "/", 1);
    } else if (*p != '/') {
        return -1;
    }
    for (; *p != '"'; p++) {
        if (*p == '\\' && p[1] != '\0')
            p++;
        if (*p == '\0' || *p == '\n')
            return -1;
        add_bytes(path, p, 1);
    }
    return path.too_long ? -1 : 0;
}

// The file for reading when it is a regular one. Opened without waiting: a FIFO in its place
// would otherwise hold the installer's start until some program wrote to it.
static FILE *open_regular_file(const char *path)
{
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return NULL;
    struct stat status;
    FILE *file = NULL;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        file = fdopen(descriptor, "r");
    if (file == NULL)
        close(descriptor);
    return file;
}

// The XDG documents folder from $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config).
static int xdg_documents_folder(char *buffer)
{
    char file_name[SYSTEM_PATH_SIZE];
    const char *config = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (config != NULL && config[0] == '/') {
        if ((size_t)snprintf(file_name, sizeof file_name, "%s/user-dirs.dirs", config) >= sizeof file_name)
            return -1;
    } else {
        size_t home_length;
        const char *home = home_folder(&home_length);
        if (home == NULL)
            return -1;
        if ((size_t)snprintf(file_name, sizeof file_name, "%.*s/.config/user-dirs.dirs", (int)home_length, home) >=
            sizeof file_name)
            return -1;
    }
    FILE *file = open_regular_file(file_name);
    if (file == NULL)
        return -1;
    // Whole lines, however long and whatever bytes they hold: a read into a fixed buffer cannot
    // tell a long line from one with a NUL in it.
    char *line = NULL, value[PATH_SIZE];
    size_t capacity = 0;
    int found = -1;
    while (getline(&line, &capacity, file) != -1) {
        if (parse_documents_line(line, value) == 0) {
            memcpy(buffer, value, sizeof value);
            found = 0;
        }
    }
    free(line);
    fclose(file);
    return found;
}

static bool is_directory(const char *path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

int documents_folder(char *buffer)
{
    if (xdg_documents_folder(buffer) == 0)
        return 0;
    if (home_path(buffer, "/Documents") == 0 && is_directory(buffer))
        return 0;
    return home_path(buffer, "");
}
