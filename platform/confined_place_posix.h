// Between the file calls and the confinement on POSIX systems: where a path's last level is.
#pragma once
#include <fcntl.h>
#include <sys/types.h>

#include <string>

// A path's last level: the directory that holds it (AT_FDCWD outside a confinement) and its name
// there. The directory is closed with the place.
struct confined_place {
    int directory = AT_FDCWD;
    std::string name;
    ~confined_place();
};

// Finds path's place: inside the confined root by opening each level from root without following
// links, outside it as the system would. Returns 0, or -1 with errno (ELOOP for a level that
// leads elsewhere, which confinement_refusal then names).
int find_place(const char *path, confined_place &place);

// Opens name in directory with flags and O_NOFOLLOW: a link there fails with ELOOP, and inside
// the confinement is named by confinement_refusal as path. Returns the descriptor or -1.
int open_at_place(const confined_place &place, const char *path, int flags, mode_t mode = 0);

// Refuses the link at the place of path: ELOOP, named by confinement_refusal inside the
// confinement. Returns -1.
int refuse_link(const confined_place &place, const char *path);

// The user whose files the run makes: the folder's owner while working with their rights.
uid_t file_work_user();
