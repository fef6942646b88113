#include "uGbkText.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {

// One conversion descriptor per direction and thread: iconv descriptors keep shift state and may not
// be shared between threads, and opening one per field would cost more than the conversion.
class TConverter {
public:
    TConverter(const char* aTo, const char* aFrom, bool aFromUtf8)
        : FCd(iconv_open(aTo, aFrom)), FFromUtf8(aFromUtf8) {
        if (FCd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + aFrom + " to " + aTo);
    }
    ~TConverter() { iconv_close(FCd); }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    // Converts aCount bytes; each byte that starts no valid sequence becomes "?" in the output.
    std::string Convert(const char* aBytes, size_t aCount) {
        std::string out;
        out.reserve(aCount * 2 + 4);
        iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(aBytes);
        size_t inLeft = aCount;
        char buf[256];
        while (inLeft > 0) {
            char* outPtr = buf;
            size_t outLeft = sizeof buf;
            const size_t rc = iconv(FCd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buf, static_cast<size_t>(outPtr - buf));
            if (rc != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ (not valid in the source code page or not representable in the target) or
            // EINVAL (a sequence cut off at the end): replace it and go on.
            out.push_back('?');
            const size_t skip = FFromUtf8 ? Utf8Length(in, inLeft) : 1;
            in += skip;
            inLeft -= skip;
            iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    // The bytes to skip for a character that cannot be converted: one byte, or in UTF-8 the lead
    // byte with the continuation bytes that follow it (at most three), so one character gives one "?".
    static size_t Utf8Length(const char* aBytes, size_t aLeft) {
        size_t n = 1;
        while (n < aLeft && n < 4 && (static_cast<unsigned char>(aBytes[n]) & 0xC0) == 0x80)
            ++n;
        return n;
    }

    iconv_t FCd;
    bool FFromUtf8;
};

} // namespace

std::string GbkToUtf8(const char* aBytes, size_t aCount) {
    thread_local TConverter conv("UTF-8", "GBK", false);
    return conv.Convert(aBytes, aCount);
}

std::string Utf8ToGbk(const std::string& aText) {
    thread_local TConverter conv("GBK", "UTF-8", true);
    return conv.Convert(aText.data(), aText.size());
}

size_t GbkFitLength(const std::string& aGbk, size_t aMax) {
    size_t i = 0;
    while (i < aGbk.size()) {
        // A lead byte 0x81 ... 0xFE starts a double-byte character; everything else is one byte.
        const auto b = static_cast<unsigned char>(aGbk[i]);
        const size_t len = (b >= 0x81 && b <= 0xFE && i + 1 < aGbk.size()) ? 2 : 1;
        if (i + len > aMax)
            break;
        i += len;
    }
    return i;
}
