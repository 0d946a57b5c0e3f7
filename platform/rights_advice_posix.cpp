// On Linux the files belong to the folder's owner, or to the system for a packaged Arduino.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rights_advice.h"

const char user_rights_advice[] =
    "%s\n\nThis user may not change these files or directories: they may belong to another user or to the "
    "system, or lie on a read-only disk.  Run this installer as the folder's owner (\"sudo -u <owner>\"), or "
    "install into a copy of Arduino of your own (scripts/copy-arduino makes one).\n";

const char *folder_rights_advice(const char *folder, int cause)
{
    struct stat status;
    if (cause == EROFS)
        return "This folder is on a read-only disk: choose a copy of Arduino you can write.";
    // A packaged Arduino, such as Debian's /usr/share/arduino, is the system's.
    if (stat(folder, &status) == 0 && status.st_uid == 0 && geteuid() != 0)
        return "A system folder: make a copy of your own with scripts/copy-arduino.";
    return "This user may not write here: run the installer as the folder's owner.";
}

const char dangling_link_advice[] =
    "A copy made with \"cp -a\" leaves its relative links leading nowhere: make the copy with "
    "scripts/copy-arduino, or replace the link with a real folder.";
const char dangling_link_remedy[] = "make the copy with scripts/copy-arduino";
