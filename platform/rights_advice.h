// How a user without administrator rights gets a refused write done: the system's own way.
#pragma once

// The paragraph after a failed write's message for such a user: a format taking the message.
extern const char user_rights_advice[];

// The folder page's one line for a recognised folder that this user may not write into, for the
// system's reason cause.
const char *folder_rights_advice(const char *folder, int cause);

// What to do about a link in the Arduino folder that leads nowhere, as in a copy that left the
// places its links lead to behind.
extern const char dangling_link_advice[];
// The same in a few words, for a line that names the link: what to do, no full stop.
extern const char dangling_link_remedy[];
