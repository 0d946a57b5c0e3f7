// A destination the placement needs, with a message of its own when the release names none.
#include "install/install.h"
#include "install/placement.h"
#include "recognize/recognize.h"

const char *required_location(const char *key)
{
    const char *value = location_value(key);
    if (value == NULL)
        set_error("No location \"%s\" for Arduino %s.", key, version_prefix);
    return value;
}
