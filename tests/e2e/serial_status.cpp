// Linked in place of the host drive's pool of status threads, for the
// lister the tests compare the lister with: every entry's status is asked
// on the one thread, one entry after another.
#include "platform/host/status_pool.h"

namespace host_drive {

bool AskStatusTogether(int, const NameTable&, const uint32_t*, size_t, AskedStatus*)
{
    return false;
}

}  // namespace host_drive
