// orvelconv: the sample conversion library from the command line, for batch work, tests and
// benchmarks. "info" shows what detection makes of a file; "convert" converts one file.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "smpconv.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitUnsupported = 3;
constexpr int kExitUnrecognised = 4;

std::string libraryString(int id) {
    char text[128];
    return QSGETSMPCNVSTRING(static_cast<int16_t>(id), text, sizeof text) > 0 ? text : "Unknown";
}

// A failure shows the library's own text for its code.
int fail(int16_t code) {
    std::fprintf(stderr, "%s\n", libraryString(-code).c_str());
    return kExitFailure;
}

// The library's type table: code, name, what the converter can do with the type, extension.
void listTypes(FILE *out) {
    std::fprintf(out, "file types (read: r, write: w, detected: d):\n");
    SMPTYPEINFO t{};
    for (uint16_t code = 0; QSGETSAMPLETYPEINFO(code, &t) == SMPCONV_OK; ++code) {
        std::fprintf(out, "  %2u  %c%c%c  %-5s %s\n", t.wFileType, t.wFlags & SMPTYPE_HAS_READER ? 'r' : '-',
                     t.wFlags & SMPTYPE_HAS_WRITER ? 'w' : '-', t.wFlags & SMPTYPE_DETECTED ? 'd' : '-',
                     t.extension, t.name);
    }
}

// The highest type code the table knows.
unsigned long lastTypeCode() {
    SMPTYPEINFO t{};
    uint16_t code = 0;
    while (QSGETSAMPLETYPEINFO(static_cast<uint16_t>(code + 1), &t) == SMPCONV_OK) ++code;
    return code;
}

void usage(FILE *out) {
    std::fprintf(out,
                 "usage: orvelconv info FILE\n"
                 "       orvelconv types\n"
                 "       orvelconv convert [options] SOURCE DEST\n"
                 "\n"
                 "info prints what detection finds; exit status 0 supported, 3 recognised but not\n"
                 "supported, 4 not recognised, 1 any other failure.\n"
                 "\n"
                 "convert options:\n"
                 "  --from CODE       source type (needed for a type never detected; otherwise detected)\n"
                 "  --to CODE         destination type (default 5)\n"
                 "  --format CODE     destination data format (default: the type's own)\n"
                 "  --bits 8|16       destination width (default: the format's, else the source's)\n"
                 "  --channels 1|2    destination channels (default: the source's)\n"
                 "  --mode 0|1|2      stereo to mono: mix, left, right; mono to stereo: both, left, right\n"
                 "  --rate N          rate of a raw or VOX source (default 22050, VOX 8000)\n"
                 "  --raw-bits 8|16   width of a raw source (default 8)\n"
                 "  --raw-channels 1|2  channels of a raw or VOX source (default 1)\n"
                 "  --raw-signed      a raw source is signed (default unsigned)\n"
                 "  --raw-big-endian  a 16-bit raw source is big-endian\n"
                 "  --odd-offset      skip the first byte of a raw source\n"
                 "\n");
    listTypes(out);
    std::fprintf(out, "data formats:\n");
    for (int f = 0; f < SMP_FMT_COUNT; ++f) std::fprintf(out, "  %2d  %s\n", f, libraryString(200 + f).c_str());
}

int usageError(const std::string &message) {
    std::fprintf(stderr, "orvelconv: %s\n", message.c_str());
    usage(stderr);
    return kExitUsage;
}

std::optional<unsigned long> parseNumber(std::string_view text, unsigned long max) {
    unsigned long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v > max) return std::nullopt;
    return v;
}

int info(const char *path) {
    // Opened here so that a missing file is not taken for an unrecognised one.
    FILE *probe = std::fopen(path, "rb");
    if (!probe) return fail(SMPCONV_ERR_OPEN);
    std::fclose(probe);

    SAMPLEFILEINFO record{};
    const int16_t result = QSGETSAMPLETYPE(path, &record);
    const bool recognised = result >= 0;
    std::printf("result: %d\n", result);
    if (recognised) {
        std::printf("type: %u %s\n", record.wFileType, libraryString(100 + record.wFileType).c_str());
        std::printf("format: %u %s\n", record.wDataFormat, libraryString(200 + record.wDataFormat).c_str());
    } else {
        std::printf("type: none\nformat: none\n");
    }
    std::printf("rate: %u\n", recognised ? record.dwSampleRate : 0);
    std::printf("channels: %u\n", recognised ? record.wChannels : 0);
    std::printf("bits: %u\n", recognised ? record.wBitsPerSample : 0);
    std::printf("data-length: %u\n", recognised ? record.dwDataLength : 0);
    std::printf("stored-length: %u\n", recognised ? record.dwStoredLength : 0);
    return result == 0 ? kExitOk : result == 1 ? kExitUnsupported : kExitUnrecognised;
}

struct ConvertOptions {
    std::optional<uint16_t> from;
    uint16_t to = SMP_TYPE_WAVE;
    uint16_t format = SMP_FMT_DEFAULT;
    uint16_t bits = 0;
    uint16_t channels = 0;
    uint16_t mode = 0;
    std::optional<uint32_t> rate;
    uint16_t rawBits = 8;
    uint16_t rawChannels = 1;
    bool rawSigned = false;
    bool rawBigEndian = false;
    bool oddOffset = false;
    std::vector<std::string> files;
};

// Parses the convert arguments; returns an error message, empty when all is well.
std::string parseConvert(int argc, char **argv, ConvertOptions &o) {
    struct Numeric {
        const char *name;
        unsigned long max;
        bool (*allowed)(unsigned long);
        void (*store)(ConvertOptions &, unsigned long);
    };
    static const Numeric numeric[] = {
        {"--from", 0xFFFF, [](unsigned long v) { return v <= lastTypeCode(); }, [](ConvertOptions &o, unsigned long v) { o.from = static_cast<uint16_t>(v); }},
        {"--to", 0xFFFF, [](unsigned long v) { return v <= lastTypeCode(); }, [](ConvertOptions &o, unsigned long v) { o.to = static_cast<uint16_t>(v); }},
        {"--format", SMP_FMT_COUNT - 1, nullptr, [](ConvertOptions &o, unsigned long v) { o.format = static_cast<uint16_t>(v); }},
        {"--bits", 16, [](unsigned long v) { return v == 8 || v == 16; },
         [](ConvertOptions &o, unsigned long v) { o.bits = static_cast<uint16_t>(v); }},
        {"--channels", 2, [](unsigned long v) { return v == 1 || v == 2; },
         [](ConvertOptions &o, unsigned long v) { o.channels = static_cast<uint16_t>(v); }},
        {"--mode", 2, nullptr, [](ConvertOptions &o, unsigned long v) { o.mode = static_cast<uint16_t>(v); }},
        {"--rate", 0xFFFFFFFFul, [](unsigned long v) { return v > 0; },
         [](ConvertOptions &o, unsigned long v) { o.rate = static_cast<uint32_t>(v); }},
        {"--raw-bits", 16, [](unsigned long v) { return v == 8 || v == 16; },
         [](ConvertOptions &o, unsigned long v) { o.rawBits = static_cast<uint16_t>(v); }},
        {"--raw-channels", 2, [](unsigned long v) { return v == 1 || v == 2; },
         [](ConvertOptions &o, unsigned long v) { o.rawChannels = static_cast<uint16_t>(v); }},
    };
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--raw-signed") { o.rawSigned = true; continue; }
        if (arg == "--raw-big-endian") { o.rawBigEndian = true; continue; }
        if (arg == "--odd-offset") { o.oddOffset = true; continue; }
        if (arg.size() > 1 && arg[0] == '-') {
            const Numeric *option = nullptr;
            for (const Numeric &n : numeric)
                if (arg == n.name) option = &n;
            if (!option) return "unknown option " + std::string(arg);
            if (i + 1 >= argc) return std::string(arg) + " needs a value";
            const auto v = parseNumber(argv[++i], option->max);
            if (!v || (option->allowed && !option->allowed(*v)))
                return "bad value for " + std::string(arg) + ": " + argv[i];
            option->store(o, *v);
            continue;
        }
        o.files.emplace_back(arg);
    }
    if (o.files.size() != 2) return "convert needs SOURCE and DEST";
    return {};
}

uint16_t rawFormat(const ConvertOptions &o) {
    if (o.rawBits == 8) return o.rawSigned ? SMP_FMT_8BIT_SIGNED : SMP_FMT_8BIT_UNSIGNED;
    if (o.rawBigEndian) return o.rawSigned ? SMP_FMT_16BIT_SIGNED_BE : SMP_FMT_16BIT_UNSIGNED_BE;
    return o.rawSigned ? SMP_FMT_16BIT_SIGNED : SMP_FMT_16BIT_UNSIGNED;
}

uint16_t impliedBits(uint16_t format) {
    switch (format) {
    case SMP_FMT_DEFAULT: return 0;
    case SMP_FMT_8BIT_UNSIGNED:
    case SMP_FMT_8BIT_SIGNED: return 8;
    default: return 16;
    }
}

bool sameFile(const std::string &a, const std::string &b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

int convert(int argc, char **argv) {
    ConvertOptions o;
    if (std::string error = parseConvert(argc, argv, o); !error.empty()) return usageError(error);
    const std::string &sourcePath = o.files[0], &destPath = o.files[1];

    SAMPLEFILEINFO source{};
    if (o.from) {
        source.wFileType = *o.from;
    } else {
        FILE *probe = std::fopen(sourcePath.c_str(), "rb");
        if (!probe) return fail(SMPCONV_ERR_OPEN_FROM);
        std::fclose(probe);
        SAMPLEFILEINFO detected{};
        if (QSGETSAMPLETYPE(sourcePath.c_str(), &detected) != 0) return fail(SMPCONV_ERR_UNKNOWN_TYPE);
        source.wFileType = detected.wFileType;
    }
    if (source.wFileType == SMP_TYPE_RAW) {
        source.wBitsPerSample = o.rawBits;
        source.wChannels = o.rawChannels;
        source.wDataFormat = rawFormat(o);
        source.dwSampleRate = o.rate.value_or(22050);
    } else if (source.wFileType == SMP_TYPE_VOX) {
        source.wChannels = o.rawChannels;
        source.dwSampleRate = o.rate.value_or(8000);
    }

    SAMPLEFILEINFO dest{};
    dest.wFileType = o.to;
    dest.wDataFormat = o.format;
    // A named format implies its width (the library decides the path by the width alone).
    dest.wBitsPerSample = o.bits ? o.bits : impliedBits(o.format);
    dest.wChannels = o.channels;

    // Creating the destination truncates it: never over the source.
    if (sameFile(sourcePath, destPath)) return fail(SMPCONV_ERR_OPEN_TO);
    const uint16_t flags = static_cast<uint16_t>(o.mode | (o.oddOffset ? SMPCONV_ODD_BYTE_OFFSET : 0));
    const int16_t result = QSCONVERTSAMPLEFILE(sourcePath.c_str(), &source, destPath.c_str(), &dest, 0, flags);
    if (result < 0) {
        // A short source still leaves what it had; any other failure leaves nothing worth keeping.
        if (result != SMPCONV_ERR_READ || dest.dwStoredLength == 0) {
            std::error_code ec;
            if (result != SMPCONV_ERR_OPEN_TO) std::filesystem::remove(destPath, ec);
        }
        return fail(result);
    }
    return kExitOk;
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0)) {
        usage(stdout);
        return kExitOk;
    }
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return info(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "types") == 0) {
        listTypes(stdout);
        return kExitOk;
    }
    if (argc >= 2 && std::strcmp(argv[1], "convert") == 0) return convert(argc - 2, argv + 2);
    return usageError(argc < 2 ? "no command" : "unknown command or arguments");
}
