// The host program's end when memory runs out: in the C library calls of
// the host drive that fail for want of it as anywhere else, the end is
// the allocation wrappers' own.
#include <cerrno>

#include "platform/host/host_drive.h"
#include "support/support.h"

namespace host_drive {

void OutOfMemory()
{
    FatalError(MessageMallocFailed);
}

void EndIfOutOfMemory()
{
    if (errno == ENOMEM)
        OutOfMemory();
}

}  // namespace host_drive
