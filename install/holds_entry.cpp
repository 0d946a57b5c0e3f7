// Telling the payload's bytes in a file or a jar member.
#include <string.h>
#include <zip.h>

#include "install/install_record.h"
#include "install/placement.h"
#include "payload/payload.h"

bool equals_entry(const std::string &bytes, int index)
{
    return bytes.size() == payload_size[index] && memcmp(bytes.data(), payload_data[index], bytes.size()) == 0;
}

// Whether bytes are the payload entry's, by size and cksum. Equal bytes need no sums.
bool holds_entry(const std::string &bytes, int index)
{
    if (bytes.size() != payload_size[index])
        return false;
    if (equals_entry(bytes, index))
        return true;
    return record_form(bytes.data(), bytes.size()) == record_form(payload_data[index], payload_size[index]);
}

bool read_jar_member(zip *archive, const char *member, std::string &bytes)
{
    zip_stat_t status;
    zip_file_t *file = zip_stat(archive, member, 0, &status) == 0 ? zip_fopen(archive, member, 0) : NULL;
    if (file == NULL)
        return false;
    bytes.resize((size_t)status.size);
    bool read = zip_fread(file, &bytes[0], status.size) == (zip_int64_t)status.size;
    zip_fclose(file);
    return read;
}
