// Linked in place of the host drive's hint, for the lister the tests
// compare the lister with: every search reads every part of its records,
// whatever the listing will use of them.
#include "platform/platform.h"

void HintFindRecordUse(uint8_t) {}
