// What the fuzz targets share: the input taken apart into texts, and
// the listing's output caught in memory.
#ifndef DIRLIST_TESTS_FUZZ_FUZZ_H
#define DIRLIST_TESTS_FUZZ_FUZZ_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The input cut at its zero bytes into at most most texts; the last text
// takes the rest, zero bytes left out.
inline std::vector<std::string> Texts(const uint8_t* data, size_t size, size_t most)
{
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && texts.size() < most)
            texts.emplace_back();
        else if (data[i] != 0)
            texts.back() += static_cast<char>(data[i]);
    }
    return texts;
}

// A property the target holds for every input; a broken one is a finding.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                                           \
        }                                                                                      \
    } while (0)

// Standard output written into memory while it lives: the listings print
// through the stdout stream, which this swaps for a memory stream.
class CapturedOutput {
public:
    CapturedOutput() : saved_(stdout)
    {
        stdout = open_memstream(&text_, &size_);
    }
    ~CapturedOutput()
    {
        Text();
        free(text_);
    }
    // What was written so far; the capture ends with the first call.
    std::string Text()
    {
        if (stdout != saved_) {
            fclose(stdout);
            stdout = saved_;
        }
        return std::string(text_, size_);
    }

private:
    FILE* saved_;
    char* text_ = nullptr;
    size_t size_ = 0;
};

#endif
