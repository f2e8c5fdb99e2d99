// Standard output and standard error on DOS handles 1 and 2, in text mode
// ("\n" goes out as CR LF), and the formatted output that writes to them
// or into a buffer: %d %i %u %x %X %c %s %%, with the flags '-' and '0',
// a width and a precision (digits or '*'), and the modifiers 'l', 'h' and
// 'z', which change nothing since int and long are both 32 bits.
#include "platform/dos/dos.h"

struct FILE {
    uint16_t handle;
    bool failed;
    uint16_t length;
    uint16_t capacity;
    char* buffer;
};

namespace {

// Standard output collects a good part of a listing before each write;
// standard error only one call's text, written before the call returns.
char outputBuffer[512];
char errorBuffer[80];

FILE standardOutput = {1, false, 0, sizeof outputBuffer, outputBuffer};
FILE standardError = {2, false, 0, sizeof errorBuffer, errorBuffer};

void Flush(FILE* stream)
{
    if (stream->length == 0)
        return;
    int written = dos::Write(stream->handle, stream->buffer, stream->length);
    if (written != stream->length)
        stream->failed = true;
    stream->length = 0;
}

void Put(FILE* stream, char c)
{
    if (c == '\n') {
        // The pair goes into one buffer load.
        if (stream->length + 2 > stream->capacity)
            Flush(stream);
        stream->buffer[stream->length++] = '\r';
    } else if (stream->length == stream->capacity) {
        Flush(stream);
    }
    stream->buffer[stream->length++] = c;
}

// Where formatted text goes: a stream, or a buffer of size bytes that
// keeps what fits and is always terminated.
struct Sink {
    FILE* stream;
    char* buffer;
    size_t size;
    size_t length;  // every character produced, kept or not
};

void Emit(Sink* sink, char c)
{
    if (sink->stream != nullptr)
        Put(sink->stream, c);
    else if (sink->length + 1 < sink->size)
        sink->buffer[sink->length] = c;
    ++sink->length;
}

void EmitRepeated(Sink* sink, char c, int count)
{
    for (; count > 0; --count)
        Emit(sink, c);
}

// A field: the text of length bytes after a prefix (a sign), padded to
// the width with blanks on the left, with blanks on the right ('-'), or
// with zeros between prefix and text ('0').
struct Field {
    int width;
    bool left;
    bool zeros;
};

void EmitField(Sink* sink, const Field& field, const char* prefix, const char* text, int length)
{
    int prefixLength = static_cast<int>(strlen(prefix));
    int padding = field.width - prefixLength - length;
    if (!field.left && !field.zeros)
        EmitRepeated(sink, ' ', padding);
    for (const char* p = prefix; *p != 0; ++p)
        Emit(sink, *p);
    if (!field.left && field.zeros)
        EmitRepeated(sink, '0', padding);
    for (int i = 0; i < length; ++i)
        Emit(sink, text[i]);
    if (field.left)
        EmitRepeated(sink, ' ', padding);
}

// Reads a decimal number or '*' (the next argument) from the format.
int TakeNumber(const char** format, va_list* arguments)
{
    if (**format == '*') {
        ++*format;
        return va_arg(*arguments, int);
    }
    int value = 0;
    while (**format >= '0' && **format <= '9')
        value = value * 10 + (*(*format)++ - '0');
    return value;
}

int Format(Sink* sink, const char* format, va_list arguments)
{
    va_list rest;
    va_copy(rest, arguments);
    while (*format != 0) {
        if (*format != '%') {
            Emit(sink, *format++);
            continue;
        }
        ++format;
        Field field = {0, false, false};
        for (;; ++format) {
            if (*format == '-')
                field.left = true;
            else if (*format == '0')
                field.zeros = true;
            else
                break;
        }
        field.width = TakeNumber(&format, &rest);
        if (field.width < 0) {
            field.left = true;
            field.width = -field.width;
        }
        int precision = -1;
        if (*format == '.') {
            ++format;
            precision = TakeNumber(&format, &rest);
        }
        while (*format == 'l' || *format == 'h' || *format == 'z')
            ++format;

        char conversion = *format;
        if (conversion == 0)
            break;
        ++format;
        switch (conversion) {
        case 'c': {
            char c = static_cast<char>(va_arg(rest, int));
            field.zeros = false;
            EmitField(sink, field, "", &c, 1);
            break;
        }
        case 's': {
            const char* text = va_arg(rest, const char*);
            if (text == nullptr)
                text = "(null)";
            int length = 0;
            while (text[length] != 0 && (precision < 0 || length < precision))
                ++length;
            field.zeros = false;
            EmitField(sink, field, "", text, length);
            break;
        }
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            uint32_t value = va_arg(rest, uint32_t);
            const char* sign = "";
            if ((conversion == 'd' || conversion == 'i') && static_cast<int32_t>(value) < 0) {
                sign = "-";
                value = 0u - value;
            }
            uint32_t base = conversion == 'x' || conversion == 'X' ? 16 : 10;
            const char* digits = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            char text[12];
            int at = sizeof text;
            while (value != 0 || at == static_cast<int>(sizeof text)) {
                text[--at] = digits[value % base];
                value /= base;
            }
            if (precision >= 0) {
                // An explicit precision: that many digits at least, and
                // zero itself printed as no digits when it is 0.
                field.zeros = false;
                if (precision == 0 && text[at] == '0' && at == static_cast<int>(sizeof text) - 1)
                    at = sizeof text;
                while (static_cast<int>(sizeof text) - at < precision && at > 0)
                    text[--at] = '0';
            }
            EmitField(sink, field, sign, text + at, static_cast<int>(sizeof text) - at);
            break;
        }
        default:
            Emit(sink, conversion);
            break;
        }
    }
    va_end(rest);
    if (sink->stream == nullptr && sink->size != 0)
        sink->buffer[sink->length < sink->size ? sink->length : sink->size - 1] = 0;
    return static_cast<int>(sink->length);
}

}  // namespace

FILE* const stdout = &standardOutput;
FILE* const stderr = &standardError;

void dos::FlushStandardOutput()
{
    Flush(stdout);
}

int vfprintf(FILE* stream, const char* format, va_list arguments)
{
    Sink sink = {stream, nullptr, 0, 0};
    int length = Format(&sink, format, arguments);
    if (stream == stderr)
        Flush(stream);
    return length;
}

int printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = vfprintf(stdout, format, arguments);
    va_end(arguments);
    return length;
}

int vsnprintf(char* buffer, size_t size, const char* format, va_list arguments)
{
    Sink sink = {nullptr, buffer, size, 0};
    return Format(&sink, format, arguments);
}

int snprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

int fputs(const char* text, FILE* stream)
{
    for (; *text != 0; ++text)
        Put(stream, *text);
    if (stream == stderr)
        Flush(stream);
    return stream->failed ? EOF : 0;
}

int fflush(FILE* stream)
{
    Flush(stream);
    return stream->failed ? EOF : 0;
}

int ferror(FILE* stream)
{
    return stream->failed ? 1 : 0;
}
