// Telling the payload's bytes in a file or a jar member.
#include <string.h>

#include "install/install_record.h"
#include "install/placement.h"
#include "payload/payload.h"

// Whether bytes are the payload entry's, by size and cksum. Equal bytes need no sums.
bool holds_entry(const std::string &bytes, int index)
{
    if (bytes.size() != payload_size[index])
        return false;
    if (memcmp(bytes.data(), payload_data[index], bytes.size()) == 0)
        return true;
    return record_form(bytes.data(), bytes.size()) == record_form(payload_data[index], payload_size[index]);
}
