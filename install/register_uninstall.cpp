// The uninstall program beside the record, and the entry in the system's list that starts it.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>

#include "install/install.h"
#include "install/install_record.h"
#include "install/safe_write.h"
#include "payload/payload.h"
#include "platform/file_system.h"
#include "platform/uninstall_entry.h"
#include "recognize/recognize.h"

const unsigned char *uninstall_program_bytes;
size_t uninstall_program_size;
const char uninstall_program_name[] = "uninstall.exe";

std::string uninstall_entry_key(const char *arduino_dir)
{
    // Windows names a folder in any case, and with either separator.
    std::string folder = arduino_dir;
    for (char &c : folder)
        c = c == '\\' ? '/' : (char)tolower((unsigned char)c);
    char key[32];
    snprintf(key, sizeof key, "Vantorix %08lx", (unsigned long)posix_cksum(folder.data(), folder.size()));
    return key;
}

int register_uninstall_entry(const char *arduino_dir)
{
    if (!has_uninstall_list() || uninstall_program_size == 0)
        return 0;
    char program[PATH_SIZE];
    if (record_path(program, arduino_dir, uninstall_program_name) != 0)
        return -1;
    // What a run killed as it wrote the program left; in our own folder, under the lock.
    remove_tagged_files(program);
    int failed = replace_file_contents(program, uninstall_program_bytes, uninstall_program_size);
    if (failed != 0)
        return report_replace_failure(failed, errno, payload_file_messages, record_folder, uninstall_program_name);
    unsigned long long bytes = uninstall_program_size;
    for (int i = 0; i < PAYLOAD_COUNT; i++)
        bytes += payload_size[i];
    if (write_uninstall_entry(uninstall_entry_key(arduino_dir).c_str(), arduino_dir, program,
                              (unsigned long)((bytes + 1023) / 1024)) != 0) {
        set_system_error(errno, "Unable to add the uninstall to the system's list of programs.");
        return -1;
    }
    return 0;
}

int unregister_uninstall_entry(const char *arduino_dir)
{
    if (!has_uninstall_list())
        return 0;
    char program[PATH_SIZE], folder[PATH_SIZE];
    if (record_path(program, arduino_dir, uninstall_program_name) != 0 ||
        join_path(folder, arduino_dir, record_folder, "") != 0)
        return -1;
    // The entry stays while the program it starts does: it can be run again.
    if (remove_file(program) != 0 && errno != ENOENT) {
        set_system_error(errno, "Unable to remove \"%s%s\".", record_folder, uninstall_program_name);
        return -1;
    }
    remove_tagged_files(program);
    remove_directory(folder);
    if (delete_uninstall_entry(uninstall_entry_key(arduino_dir).c_str()) != 0) {
        set_system_error(errno, "Unable to remove the uninstall from the system's list of programs.");
        return -1;
    }
    return 0;
}
