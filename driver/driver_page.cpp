// The driver page's controller: what the page shows once the driver has been checked.
#include "driver/driver.h"

// Until the driver can be staged and checked, the page stays as built: its buttons inactive.
void driver_check(void *)
{
}
