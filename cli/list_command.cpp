// "list": one line per payload entry, in payload order: index, size, POSIX cksum, name.
#include <stdio.h>

#include "cli/cli.h"
#include "payload/payload.h"
#include "recognize/recognize.h"

int list_command(int argc, char **)
{
    if (argc != 0)
        return usage();
    for (int i = 0; i < PAYLOAD_COUNT; i++) {
        uint32_t sum = posix_cksum(payload_data[i], payload_size[i]);
        printf("%d\t%u\t%u\t%s\n", i, (unsigned)payload_size[i], (unsigned)sum, payload_name[i]);
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
