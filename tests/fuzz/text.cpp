// The text operations every fold, comparison and match of a name goes
// by: CompareMultibyte, LowerCaseName, TrimTrailingBlanks and the DOS
// wildcard match. Input: up to three texts, each ended by a zero byte.
#include <cstring>

#include "fuzz.h"
#include "output/render.h"
#include "platform/match.h"
#include "platform/sjis.h"

namespace {

int Compare(const std::string& first, const std::string& second)
{
    return CompareMultibyte(first.c_str(), second.c_str());
}

std::string Lowered(std::string text)
{
    LowerCaseName(text.data());
    return text;
}

// Lower-casing changes 'A' to 'Z' only, none of them inside a double-byte
// character, leaves none of them behind, and keeps the length.
void CheckLowerCase(const std::string& text)
{
    std::string lower = Lowered(text);
    FUZZ_CHECK(lower.size() == text.size() && Lowered(lower) == lower);
    bool trail = false;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char before = static_cast<unsigned char>(text[i]);
        unsigned char after = static_cast<unsigned char>(lower[i]);
        bool folds = !trail && before >= 'A' && before <= 'Z';
        FUZZ_CHECK(after == (folds ? before + 32 : before));
        trail = !trail && IsLeadByte(before);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> texts = Texts(data, size, 3);
    texts.resize(3);
    const std::string& a = texts[0];
    const std::string& b = texts[1];
    const std::string& c = texts[2];

    int ab = Compare(a, b);
    FUZZ_CHECK(ab == -1 || ab == 0 || ab == 1);
    FUZZ_CHECK(Compare(b, a) == -ab);
    FUZZ_CHECK(Compare(a, a) == 0);
    if (ab <= 0 && Compare(b, c) <= 0)
        FUZZ_CHECK(Compare(a, c) <= 0);

    CheckLowerCase(a);

    std::string trimmed = a;
    TrimTrailingBlanks(trimmed.data());
    size_t kept = strlen(trimmed.c_str());
    FUZZ_CHECK(a.compare(0, kept, trimmed.c_str()) == 0);
    FUZZ_CHECK(a.find_first_not_of(' ', kept) == std::string::npos);
    FUZZ_CHECK(kept == 0 || a[kept - 1] != ' ');

    // A name matches itself, in either case, and "*.*" matches every name.
    FUZZ_CHECK(MatchesPattern(a.c_str(), a.c_str()));
    FUZZ_CHECK(MatchesPattern(Lowered(a).c_str(), a.c_str()));
    FUZZ_CHECK(MatchesPattern("*.*", a.c_str()));
    MatchesPattern(a.c_str(), b.c_str());
    return 0;
}
