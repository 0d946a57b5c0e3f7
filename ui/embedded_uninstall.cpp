// The uninstall program as the Windows installer and command line carry it, for the record folder.
#include <stddef.h>

#include "install/install.h"

extern const unsigned char vantorix_uninstall_start[] __asm__("vantorix_uninstall_start");
extern const unsigned char vantorix_uninstall_end[] __asm__("vantorix_uninstall_end");

// Set before main: the engine finds the program wherever this file is linked in.
static const bool carried = (uninstall_program_bytes = vantorix_uninstall_start,
                             uninstall_program_size = (size_t)(vantorix_uninstall_end - vantorix_uninstall_start),
                             true);
