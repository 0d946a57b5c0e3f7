// The engine's last failure on stderr.
#include <stdio.h>
#include <string.h>

#include "cli/cli.h"
#include "install/install.h"
#include "install/safe_write.h"

void print_failure()
{
    fprintf(stderr, "%s\n", error_text);
    if (error_cause != 0)
        fprintf(stderr, "%s\n", strerror(error_cause));
    if (refusal_kind == REFUSED_LINK)
        fprintf(stderr, "%s\n", link_refusal_advice());
}
