#include "platform/host/names/name_fields.h"

#include <cstddef>
#include <cstring>

namespace host_drive {

namespace {

enum : size_t { BaseLength = 8, ExtensionLength = 3 };

}  // namespace

void SpellNameFields(const unsigned char* fields, char* name)
{
    size_t base = BaseLength;
    while (base > 0 && fields[base - 1] == ' ')
        --base;
    size_t extension = ExtensionLength;
    while (extension > 0 && fields[BaseLength + extension - 1] == ' ')
        --extension;
    memcpy(name, fields, base);
    size_t length = base;
    if (extension > 0) {
        name[length++] = '.';
        memcpy(name + length, fields + BaseLength, extension);
        length += extension;
    }
    name[length] = 0;
}

}  // namespace host_drive
