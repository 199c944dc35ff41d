/*
 * Works out when a photo was taken and whether its EXIF data holds a GPS latitude. read() loads
 * the data through loadExif, takes the date tags as text with asciiOf and hands them to exifTime,
 * trying the original capture time, then the general date tag, then the file's modification time.
 * A date that cannot be read counts as none, so the next source gets its turn.
 */
#include "OrvelConnectors/Photos/PhotoMetadata.h"

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>
#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <memory>
#include <string>

namespace orvel {

namespace {

struct ExifDataUnref {
    void operator()(ExifData* d) const { exif_data_unref(d); }
};

// Empty when the section, the tag or the ASCII format is missing, which exifTime then turns down.
// The data need not end in a NUL, so the entry's size bounds the copy, and the text is cut at the
// first NUL within it.
std::string asciiOf(ExifContent* content, ExifTag tag) {
    if (!content) return {};
    ExifEntry* entry = exif_content_get_entry(content, tag);
    if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data) return {};
    std::string text(reinterpret_cast<const char*>(entry->data), entry->size);
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

// The file's EXIF data as stored: libexif would otherwise "mend" data that
// lacks mandatory tags by adding them, with the current time as the date.
ExifData* loadExif(const std::filesystem::path& file) {
    ExifLoader* loader = exif_loader_new();
    if (!loader) return nullptr;
    exif_loader_write_file(loader, file.c_str());
    const unsigned char* buffer = nullptr;
    unsigned int size = 0;
    exif_loader_get_buf(loader, &buffer, &size);
    ExifData* data = nullptr;
    if (buffer && size > 0 && (data = exif_data_new())) {
        // Must be unset before loading, because the mending happens during the load.
        exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        exif_data_load_data(data, buffer, size);
    }
    // The buffer belongs to the loader, so the loader is released after the data has been loaded
    // from it.
    exif_loader_unref(loader);
    return data;
}

// Decimal digits only: no sign.
bool number(std::string_view s, int& out) {
    // from_chars would accept a leading minus, so "-5" is turned away here first; a number too
    // large for int fails below.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

std::optional<Instant> fileTime(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return Instant::fromMicroseconds(static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000 +
                                     info.st_mtim.tv_nsec / 1'000);
}

}  // namespace

std::optional<Instant> PhotoMetadata::exifTime(std::string_view dateTime, std::string_view offset,
                                               const Calendar& local) {
    // YYYY:MM:DD HH:MM:SS
    if (dateTime.size() < 19 || dateTime[4] != ':' || dateTime[7] != ':' || dateTime[10] != ' ' ||
        dateTime[13] != ':' || dateTime[16] != ':')
        return std::nullopt;
    int y, mo, d, h, mi, s;
    if (!number(dateTime.substr(0, 4), y) || !number(dateTime.substr(5, 2), mo) || !number(dateTime.substr(8, 2), d) ||
        !number(dateTime.substr(11, 2), h) || !number(dateTime.substr(14, 2), mi) || !number(dateTime.substr(17, 2), s))
        return std::nullopt;
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                          std::chrono::day{static_cast<unsigned>(d)}};
    if (!day.ok()) return std::nullopt;  // 31 February

    // +HH:MM or -HH:MM; an offset of that shape that does not read is no date.
    if (offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') && offset[3] == ':') {
        int oh, om;
        if (!number(offset.substr(1, 2), oh) || !number(offset.substr(4, 2), om) || oh > 14 || om >= 60)
            return std::nullopt;
        const int sign = offset[0] == '-' ? -1 : 1;
        // The wall time is first taken as if in UTC and the offset then subtracted: 10:30 at
        // +02:00 gives 08:30 UTC, while at -05:00 the sign turns this into adding 18,000 seconds,
        // 15:30 UTC.
        const Instant wall = Calendar("UTC").date(y, mo, d, h, mi, s);
        return wall - static_cast<double>(sign * (oh * 3600 + om * 60));
    }
    return local.date(y, mo, d, h, mi, s);
}

PhotoMetadata PhotoMetadata::read(const std::filesystem::path& file, const Calendar& local) {
    PhotoMetadata out;
    std::unique_ptr<ExifData, ExifDataUnref> data(loadExif(file));
    if (data) {
        auto original = asciiOf(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL);
        auto offset = asciiOf(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_OFFSET_TIME_ORIGINAL);
        out.capturedAt = exifTime(original, offset, local);
        if (!out.capturedAt) {
            // The general date sits in the main directory but its offset tag in the EXIF one,
            // hence the two sections.
            out.capturedAt = exifTime(asciiOf(data->ifd[EXIF_IFD_0], EXIF_TAG_DATE_TIME),
                                      asciiOf(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_OFFSET_TIME), local);
        }
        // GPS tag numbers have their meaning only within the GPS directory, so the latitude is
        // looked up there. Its presence is enough; the value is not read.
        out.hasLocation = data->ifd[EXIF_IFD_GPS] &&
                          exif_content_get_entry(data->ifd[EXIF_IFD_GPS], static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE));
    }
    if (!out.capturedAt) out.capturedAt = fileTime(file);
    return out;
}

}  // namespace orvel
