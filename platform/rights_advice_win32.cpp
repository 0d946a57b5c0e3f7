// On Windows such a user starts the installer again as administrator.
#include "platform/rights_advice.h"

// Supplies fixed Windows wording for refused writes and dangling links; its const arrays can be
// linked from other sources only because the included header declares them extern.
const char user_rights_advice[] =
    "%s\n\nYou may need to run this installer with administrator access to install all files.  Please right "
    "click on this program and select \"Run as Administrator\"\n";

// Folder and cause are ignored: every call returns the same string literal, which the caller must
// not free.
const char *folder_rights_advice(const char *, int)
{
    return "This user may not write here: run the installer as administrator.";
}

const char dangling_link_advice[] =
    "A copied Arduino folder may keep links that lead nowhere: replace the link with a real folder, or copy "
    "the Arduino software anew.";
const char dangling_link_remedy[] = "copy the Arduino software anew";
