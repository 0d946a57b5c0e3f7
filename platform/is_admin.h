// Whether the program runs with administrator rights (on our Linux layer: as root).
#pragma once

// 1 when the program runs with administrator rights, else 0; asked afresh on every call.
int is_admin();
