// What the last entry placed did, apart from the placing: the writers below it tell it too.
#include "install/install.h"

int entry_outcome;
