// orvelconv: the sample conversion library from the command line, for batch work, tests and
// benchmarks. "info" shows what detection makes of a file; "convert" converts one file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "platform/replace_file.h"
#include "smpconv.h"

namespace {

// Turns a command line into a run of conversion library calls and an exit status. main picks the
// command. info has the library detect one file and prints the record it fills; convert parses its
// options, detects or describes the source, has the whole conversion checked, then writes a
// replacement file and commits it. Both open their input through openToRead, and their later steps
// work on that one handle, which this code never seeks itself. Failures leave through fail,
// failCode or usageError, which print to stderr and return the status that main passes on.
constexpr const char *kProgram = "orvelconv";
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// This status and the next two come from info alone; convert ends with 1 for an unsupported,
// unrecognised or short source, so a script must not expect them there.
constexpr int kExitUnsupported = 3;
constexpr int kExitUnrecognised = 4;
constexpr int kExitShortFile = 5;

// Callers here use one numbering: an error code with its sign turned, 100 plus a file type, 200
// plus a data format. The buffer is read only when the library reports a positive result.
std::string libraryString(int id) {
    char text[128];
    return QSGETSMPCNVSTRING(static_cast<int16_t>(id), text, sizeof text) > 0 ? text : "Unknown";
}

// Every message names the program and the file it is about.
int fail(const std::string &path, const std::string &text, int status = kExitFailure) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), text.c_str());
    return status;
}

// The system's reason for a failed read or write, as a sentence that names a full disk as such.
std::string reasonText(int error) {
    // A used-up quota counts as a full disk too. strerror adds no full stop, so both endings
    // supply one.
    return std::string(std::strerror(error)) + (error == ENOSPC || error == EDQUOT ? ": the disk is full." : ".");
}

// A failure shows the library's own text for its code, and the system's reason where a read or
// write failed for one (a full disk, an I/O error).
int failCode(const std::string &path, int16_t code) {
    // Error codes are negative and their texts are looked up by the positive number.
    std::string text = libraryString(-code);
    // The system's reason is asked for only after a read or write failure; for other codes it
    // stays 0 and the library's text stands alone.
    if (const int reason = code == SMPCONV_ERR_WRITE || code == SMPCONV_ERR_READ ? QSLASTSYSTEMERROR() : 0)
        text += " " + reasonText(reason);
    return fail(path, text);
}

// The library's type table: code, name, what the converter can do with the type, extension.
void listTypes(FILE *out) {
    std::fprintf(out, "file types (read: r, write: w, detected: d):\n");
    SMPTYPEINFO t{};
    // Codes are tried upwards from 0 until the library refuses one, so a gap in the numbering
    // would end the list early.
    for (uint16_t code = 0; QSGETSAMPLETYPEINFO(code, &t) == SMPCONV_OK; ++code) {
        std::fprintf(out, "  %2u  %c%c%c  %-5s %s\n", t.wFileType, t.wFlags & SMPTYPE_HAS_READER ? 'r' : '-',
                     t.wFlags & SMPTYPE_HAS_WRITER ? 'w' : '-', t.wFlags & SMPTYPE_DETECTED ? 'd' : '-',
                     t.extension, t.name);
    }
}

// The highest type code the table knows.
unsigned long lastTypeCode() {
    SMPTYPEINFO t{};
    // The loop probes code + 1, so code stays on the last accepted value: if 9 is accepted and 10
    // refused, the result is 9.
    uint16_t code = 0;
    while (QSGETSAMPLETYPEINFO(static_cast<uint16_t>(code + 1), &t) == SMPCONV_OK) ++code;
    return code;
}

// The defaults shown come from the same library call that describeSource starts from, so the help
// follows the library when they change. The five values after the text must keep the order of its
// placeholders.
void usage(FILE *out) {
    SMPHEADERLESS raw{}, vox{};
    QSGETHEADERLESSDEFAULTS(SMP_TYPE_RAW, &raw);
    QSGETHEADERLESSDEFAULTS(SMP_TYPE_VOX, &vox);
    std::fprintf(out,
                 "usage: orvelconv info FILE\n"
                 "       orvelconv types\n"
                 "       orvelconv convert [options] SOURCE DEST\n"
                 "       orvelconv -h | --help | --version\n"
                 "\n"
                 "info prints what detection finds; exit status 0 supported, 3 recognised but not\n"
                 "supported, 4 not recognised, 5 the file holds less data than its header announces,\n"
                 "1 any other failure.\n"
                 "\n"
                 "convert writes DEST under a temporary name beside it and puts it in place only when\n"
                 "complete: a failed conversion leaves an existing DEST as it was.\n"
                 "\n"
                 "convert options:\n"
                 "  --from CODE       source type (needed for a type never detected; otherwise detected)\n"
                 "  --to CODE         destination type (default 5)\n"
                 "  --format CODE     destination data format (default: the type's own)\n"
                 "  --bits 8|16       destination width (default: the format's, else the source's)\n"
                 "  --channels 1|2    destination channels (default: the source's)\n"
                 "  --mode 0|1|2      stereo to mono: mix, left, right; mono to stereo: both, left, right\n"
                 "  --rate N          rate of a raw or VOX source (default %u, VOX %u)\n"
                 "  --raw-bits 8|16   width of a raw source (default %u)\n"
                 "  --raw-channels 1|2  channels of a raw or VOX source (default %u)\n"
                 "  --raw-signed      a raw source is signed (default %s)\n"
                 "  --raw-big-endian  a 16-bit raw source is big-endian\n"
                 "  --odd-offset      skip the first byte of a raw source\n"
                 "\n",
                 raw.dwSampleRate, vox.dwSampleRate, raw.wBitsPerSample, raw.wChannels, raw.wSigned ? "signed" : "unsigned");
    listTypes(out);
    std::fprintf(out, "data formats:\n");
    // Runs from 0 to SMP_FMT_COUNT - 1, the same range that --format accepts.
    for (int f = 0; f < SMP_FMT_COUNT; ++f) std::fprintf(out, "  %2d  %s\n", f, libraryString(200 + f).c_str());
}

// One line, and where to read more.
int usageError(const std::string &message) {
    std::fprintf(stderr, "%s: %s (see '%s --help')\n", kProgram, message.c_str(), kProgram);
    return kExitUsage;
}

// Opens a file to read without ever blocking: a FIFO with no writer, a socket or a directory is
// refused with a message; a regular file or a device named on purpose is read.
orvel::FileHandle openToRead(const std::string &path, std::string &why) {
    orvel::FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        why = std::strerror(errno);
        return {};
    }
    // The type is taken from the open descriptor and not from the path, so it belongs to the very
    // object that will be read, even if the name is given to another file meanwhile.
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) {
        why = std::strerror(errno);
        return {};
    }
    // A directory can be opened read-only without an error, so it has to be turned away here.
    if (S_ISDIR(st.st_mode)) {
        why = "is a directory";
        return {};
    }
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode) && !S_ISCHR(st.st_mode)) {
        why = "not a regular file (a FIFO or socket is not read)";
        return {};
    }
    // The flag was wanted for the open alone. Left set, a read from a device with no data ready
    // would fail with EAGAIN instead of waiting.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        why = std::strerror(errno);
        return {};
    }
    return file;
}

// Accepts plain decimal digits from end to end. An empty text, "-1", "+5" and "16k" are refused,
// as is a number too large for unsigned long or above max.
std::optional<unsigned long> parseNumber(std::string_view text, unsigned long max) {
    unsigned long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v > max) return std::nullopt;
    return v;
}

// The lines from result to stored-length are printed whatever detection finds, with zeros or
// "none" when nothing was recognised, so a script can count on them once the file opens. frames
// and duration follow only for result 0.
int info(const std::string &path) {
    // Opened here so that a missing file is not taken for an unrecognised one.
    std::string why;
    orvel::FileHandle file = openToRead(path, why);
    if (!file) return fail(path, why);

    SAMPLEFILEINFO record{};
    const int16_t result = QSGETSAMPLETYPEFD(file.get(), &record);
    // Zero is a supported file and 1 a known type whose data format is not supported; both fill
    // the record. Below zero its fields are not used.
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
    if (result != 0) return result == 1 ? kExitUnsupported : kExitUnrecognised;

    // Two channels of 16 bits make 32 / 8 = 4 bytes a frame, so 176400 bytes of data are 44100
    // frames, or 1.000 s at 44100 Hz. A zero frame size or rate prints 0 instead of being divided
    // by.
    const uint64_t frameBytes = uint64_t{record.wChannels} * record.wBitsPerSample / 8;
    const uint64_t frames = frameBytes ? record.dwDataLength / frameBytes : 0;
    std::printf("frames: %llu\n", static_cast<unsigned long long>(frames));
    std::printf("duration: %.3f s\n", record.dwSampleRate ? static_cast<double>(frames) / record.dwSampleRate : 0.0);

    // The reader left the handle at the first data byte. A VOC file's data is spread over blocks
    // (silence among them) that its reader has walked already.
    if (record.wFileType != SMP_TYPE_VOC) {
        const long long at = orvel::fileTell(file.get()), size = orvel::fileSize(file.get());
        // What counts is the bytes from the current position to the end: at 44 in a file of 1044
        // bytes that is 1000, and an announced 1200 ends with status 5. A position that is
        // negative or past the end counts as no data.
        const long long there = at >= 0 && size >= at ? size - at : 0;
        if (static_cast<long long>(record.dwStoredLength) > there)
            return fail(path,
                        "the header announces " + std::to_string(record.dwStoredLength) + " bytes of data but the file holds " +
                            std::to_string(there),
                        kExitShortFile);
    }
    return kExitOk;
}

struct ConvertOptions {
    // Optional because 0 is a type code the parser accepts and so cannot stand for "not given".
    std::optional<uint16_t> from;
    uint16_t to = SMP_TYPE_WAVE;
    uint16_t format = SMP_FMT_DEFAULT;
    // Zero here and in channels means not given; the parser refuses 0 for both options, so the two
    // cases cannot be confused.
    uint16_t bits = 0;
    uint16_t channels = 0;
    uint16_t mode = 0;
    std::optional<uint32_t> rate;
    // The description of a raw or VOX source; the library's defaults where these say nothing.
    std::optional<uint16_t> rawBits;
    std::optional<uint16_t> rawChannels;
    // These three can only switch something on. When false they leave the library's default in
    // place, whatever it is.
    bool rawSigned = false;
    bool rawBigEndian = false;
    bool oddOffset = false;
    std::vector<std::string> files;
};

// Parses the convert arguments; returns an error message, empty when all is well.
std::string parseConvert(int argc, char **argv, ConvertOptions &o) {
    // One option that takes a number. parseNumber applies max first, then allowed narrows the
    // range if it is not null, and store casts last, so max must fit the field that store writes
    // or the cast would cut the value.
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
    // The arguments start after the word "convert". Options and file names may be mixed in any
    // order, and a repeated option takes its last value.
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--raw-signed") { o.rawSigned = true; continue; }
        if (arg == "--raw-big-endian") { o.rawBigEndian = true; continue; }
        if (arg == "--odd-offset") { o.oddOffset = true; continue; }
        // A lone "-" or an empty argument is not an option and is kept as a file name.
        if (arg.size() > 1 && arg[0] == '-') {
            const Numeric *option = nullptr;
            for (const Numeric &n : numeric)
                if (arg == n.name) option = &n;
            if (!option) return "unknown option " + std::string(arg);
            if (i + 1 >= argc) return std::string(arg) + " needs a value";
            // The next argument is taken as the value whatever it looks like, so "--rate --bits"
            // is reported as a bad value for --rate. The i + 1 test above keeps this step inside
            // argv.
            const auto v = parseNumber(argv[++i], option->max);
            if (!v || (option->allowed && !option->allowed(*v)))
                return "bad value for " + std::string(arg) + ": " + argv[i];
            option->store(o, *v);
            continue;
        }
        o.files.emplace_back(arg);
    }
    // Counted after the loop because options may follow the names; convert relies on exactly two
    // entries.
    if (o.files.size() != 2) return "convert needs SOURCE and DEST";
    return {};
}

// Describes a headerless source (raw, VOX) as the options say; adds the flags the description
// implies. 0 for a type with a header, which describes itself.
int16_t describeSource(const ConvertOptions &o, SAMPLEFILEINFO &source, uint16_t &flags) {
    SMPHEADERLESS shape{};
    // A refusal here is how a type with a header is told apart. source and flags stay as they
    // were, and the raw options have no effect for such a type.
    if (QSGETHEADERLESSDEFAULTS(source.wFileType, &shape) != SMPCONV_OK) return SMPCONV_OK;
    // Given options are laid over the library's defaults one by one, so "--rate 22050" alone
    // changes the rate and leaves width and channels at their defaults.
    if (o.rate) shape.dwSampleRate = *o.rate;
    if (o.rawBits) shape.wBitsPerSample = *o.rawBits;
    if (o.rawChannels) shape.wChannels = *o.rawChannels;
    if (o.rawSigned) shape.wSigned = 1;
    if (o.rawBigEndian) shape.wBigEndian = 1;
    if (o.oddOffset) shape.wOffset = 1;
    return QSDESCRIBEHEADERLESS(source.wFileType, &shape, &source, &flags);
}

// Zero leaves the width to the library. Every format other than the default and the two 8-bit ones
// counts as 16 bits, so a format of another width would need its own case.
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
    // Compares the files themselves and not the spelling of the paths, so a symbolic or hard link
    // to the source is found too. An error, such as a destination that does not exist yet, gives
    // false.
    return std::filesystem::equivalent(a, b, ec);
}

// Codes about the destination, as opposed to the source.
bool aboutDestination(int16_t code) {
    // The codes are negative, so the range runs downwards from SMPCONV_ERR_RATE to
    // SMPCONV_ERR_NO_MONO; a code placed between the two is blamed on the destination as well.
    return code == SMPCONV_ERR_WRITE || code == SMPCONV_ERR_OPEN_TO || code == SMPCONV_ERR_OPEN ||
           (code <= SMPCONV_ERR_RATE && code >= SMPCONV_ERR_NO_MONO);
}

int convert(int argc, char **argv) {
    ConvertOptions o;
    if (std::string error = parseConvert(argc, argv, o); !error.empty()) return usageError(error);
    const std::string &sourcePath = o.files[0], &destPath = o.files[1];

    std::string why;
    orvel::FileHandle in = openToRead(sourcePath, why);
    if (!in) return fail(sourcePath, why);
    SAMPLEFILEINFO source{};
    // With --from detection is skipped, so even a file that would be recognised can be read as raw
    // data.
    if (o.from) {
        source.wFileType = *o.from;
    } else {
        SAMPLEFILEINFO detected{};
        const int16_t found = QSGETSAMPLETYPEFD(in.get(), &detected);
        if (found == 1) return fail(sourcePath, "recognised as " + libraryString(100 + detected.wFileType) + ", but its data format (" +
                                                    libraryString(200 + detected.wDataFormat) + ") is not supported");
        if (found != 0) return fail(sourcePath, "not a sound file of a type that can be detected; name its type with --from");
        // Only the type is kept from detection; the remaining fields are read again into probe
        // below.
        source.wFileType = detected.wFileType;
    }
    // Everything that can be checked is checked before anything is written. A Microsoft ADPCM
    // file without its "fact" chunk is read as detection reads it, its length taken from "data".
    uint16_t flags = static_cast<uint16_t>(o.mode | SMPCONV_ADPCM_NO_FACT);
    // This may add bits to flags, so it has to come before the header read and the conversion,
    // which must both see the same flags.
    if (int16_t r = describeSource(o, source, flags); r < 0) return failCode(sourcePath, r);

    SAMPLEFILEINFO dest{};
    dest.wFileType = o.to;
    dest.wDataFormat = o.format;
    // A named format implies its width (the library decides the path by the width alone).
    dest.wBitsPerSample = o.bits ? o.bits : impliedBits(o.format);
    dest.wChannels = o.channels;
    // The header is read into a copy, so that the conversion later starts from source as it was
    // described and not from a record already filled in.
    SAMPLEFILEINFO probe = source;
    if (int16_t r = QSREADSAMPLEINFO(source.wFileType, in.get(), &probe, flags); r < 0) return failCode(sourcePath, r);
    uint64_t needed = 0;
    if (int16_t r = QSCHECKCONVERSION(&probe, &dest, &needed); r < 0) {
        SMPTYPEINFO destType{};
        // SMPCONV_ERR_OPEN alone does not say why, so the type table is asked; only when it shows
        // no writer does the plainer message replace the library's text.
        if (r == SMPCONV_ERR_OPEN && QSGETSAMPLETYPEINFO(o.to, &destType) == SMPCONV_OK &&
            !(destType.wFlags & SMPTYPE_HAS_WRITER))
            return fail(destPath, std::string("there is no writer for ") + destType.name +
                                      " files; they can be read but not written");
        return aboutDestination(r) ? failCode(destPath, r) : failCode(sourcePath, r);
    }
    // Has to come before the replacement is begun, since committing it would put the output in the
    // place of the source.
    if (sameFile(sourcePath, destPath)) return fail(destPath, "is the source file; name another destination");

    orvel::ReplacementFile out = orvel::ReplacementFile::begin(destPath);
    if (!out.valid()) {
        const int e = out.error();
        return fail(destPath, e == ENODEV ? "not a regular file; only a file is written"
                              : e == EISDIR ? "is a directory"
                                            : std::strerror(e));
    }
    struct statvfs disk {};
    // f_bavail counts the blocks open to ordinary users in units of f_frsize: 1000 blocks of 4096
    // bytes are 4096000 bytes of room. If the call fails the check is skipped, and a full disk
    // shows up as a write error instead.
    if (::fstatvfs(out.fd(), &disk) == 0) {
        const uint64_t room = uint64_t{disk.f_bavail} * disk.f_frsize;
        if (needed > room)
            return fail(destPath, "not enough room: the output needs about " + std::to_string(needed) + " bytes, the disk has " +
                                      std::to_string(room) + " free");
    }

    const int16_t result = QSCONVERTSAMPLEFD(in.get(), &source, out.fd(), &dest, 0, flags);
    // A read failure after some data was stored still puts the file in place, though the exit
    // status is 1. With nothing stored it is treated like other failures and is not committed.
    if (result == SMPCONV_OK || (result == SMPCONV_ERR_READ && dest.dwStoredLength > 0)) {
        // Until this succeeds the destination has not been replaced, so a failure here is reported
        // even though the conversion itself went well. The reason comes from out, not from the
        // library.
        if (!out.commit()) {
            return fail(destPath, libraryString(-SMPCONV_ERR_WRITE) + " " + reasonText(out.error()));
        }
        // A short source leaves a whole file of what it had, its header saying so.
        if (result == SMPCONV_ERR_READ)
            return fail(sourcePath, "cut short: its data ends before its header says; kept the " +
                                        std::to_string(dest.dwStoredLength) + " bytes converted from it");
        return kExitOk;
    }
    // The temporary file goes with out; an existing destination is untouched.
    return aboutDestination(result) ? failCode(destPath, result) : failCode(sourcePath, result);
}

} // namespace

int main(int argc, char **argv) {
    // Tested first and without a limit on argc, so help is shown whatever follows the word.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
                      std::strcmp(argv[1], "help") == 0)) {
        usage(stdout);
        return kExitOk;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        // The high byte is the major number and the low byte the minor, printed as two decimal
        // digits: 0x0201 gives 2.01.
        const unsigned v = QSSMPCNVDLLVERSION();
        std::printf("%s %u.%02u (conversion library %u.%02u)\n", kProgram, v >> 8, v & 0xFF, v >> 8, v & 0xFF);
        return kExitOk;
    }
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return info(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "types") == 0) {
        listTypes(stdout);
        return kExitOk;
    }
    if (argc >= 2 && std::strcmp(argv[1], "convert") == 0) return convert(argc - 2, argv + 2);
    // Must stay ahead of the comparisons below, because argv[1] is not a string when no command
    // was given.
    if (argc < 2) return usageError("no command");
    // Reached only with a wrong number of arguments, since the right one was dealt with above.
    if (std::strcmp(argv[1], "info") == 0) return usageError("info needs exactly one FILE");
    if (argc == 2 && std::strcmp(argv[1], "convert") == 0) return usageError("convert needs SOURCE and DEST");
    return usageError("unknown command " + std::string(argv[1]));
}
