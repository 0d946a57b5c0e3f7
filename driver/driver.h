// The USB serial driver: staging and checking the payload's INF, installing it, the driver page.
#pragma once

class Fl_Widget;

// 1 when the program runs with administrator rights, else 0; asked afresh on every call.
int is_admin();

// The INFs of the payload, written to the temporary directory, in payload order.
enum { MAX_STAGED_INFS = 250 };
extern int staged_inf_count;
extern char *staged_inf_path[256];
extern int staged_inf_installed[256];

// Writes every ".inf" entry to the temporary directory once per run; returns staged_inf_count.
int stage_driver_infs();
// Sets every staged INF's installed flag; returns how many are not installed.
int count_missing_infs();
// 1 when Windows holds an INF whose [Version] text equals that of the INF at path.
int inf_is_installed(const char *path);
// The [Version] lines' texts joined, into out; returns its length (0 when there is none).
int inf_version_text(const char *inf, char *out, int size);

// Installs the staged INFs not yet installed and updates their devices. Returns 0, or -1 after
// the first failure with the message in error_text.
int install_missing_infs();
// Devices updated from every installed staged INF.
int update_all_devices();
int update_devices_from_inf(const char *inf);
int update_devices_for_id(const char *inf, const char *hardware_id);
// True when some string of the REG_MULTI_SZ list equals text, ASCII case ignored.
bool multi_sz_contains(const char *list, const char *text);

// The driver page's controller.
extern int driver_check_ran, driver_done;
// Timeout callback that the wizard schedules each time the user arrives at the driver page.
void driver_check(void *data);
void skip_driver_callback(Fl_Widget *, void *);
void update_driver_callback(Fl_Widget *, void *);
void install_driver_callback(Fl_Widget *, void *);
