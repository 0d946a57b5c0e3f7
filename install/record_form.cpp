// The form the record keeps of a file's bytes.
#include <stdio.h>

#include "install/install_record.h"
#include "recognize/recognize.h"

std::string record_form(const void *bytes, size_t size)
{
    char form[48];
    uint32_t sum = posix_cksum(bytes, size);
    snprintf(form, sizeof form, "%lu %lu", (unsigned long)size, (unsigned long)sum);
    return form;
}
