#include "platform/host/image_drive/image_file.h"

#include <unistd.h>

#include <cerrno>

namespace host_drive {

size_t ReadImageFile(int descriptor, uint64_t offset, void* buffer, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t got = pread(descriptor, static_cast<uint8_t*>(buffer) + done, length - done,
                            static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

}  // namespace host_drive
