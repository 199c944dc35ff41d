/*
 * Covers the count of a day's photos at three levels: the sentence made from a finished count,
 * PhotoSource over a fake library, and PhotoSource over a real folder of image files. The source
 * turns a moment and a calendar into a half-open window from midnight to midnight, asks the
 * library for the images inside it, and reduces them to a count, the distinct hours and the number
 * with a place. Access state decides whether it reads at all, and the health follows from that and
 * the last read. JPEG files with chosen EXIF data are built here, so dates, offsets and places are
 * known exactly.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <libexif/exif-data.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "OrvelConnectors/Photos/PhotoFolderLibrary.h"
#include "OrvelConnectors/Photos/PhotoSource.h"
#include "Support/FixedClock.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using Authorization = PhotoLibrary::Authorization;
using Day = PhotoSource::DayInPictures;
using testing::at;

TEST(DayInPicturesTest, TheSentenceCountsAndSpansTheHours) {
    struct Case {
        Day day;
        std::optional<std::string> sentence;
    };
    // The fields are date, count, distinct hours and photos with a place. A span is given when
    // there are at least two distinct hours, and it runs to the end of the last one: {9, 11, 14}
    // reads "between 9:00 and 14:59". Four photos within the hour 7 give no span, and a count of 0
    // gives no sentence.
    for (const auto& c : std::vector<Case>{
             {{{}, 0, {}, 0}, std::nullopt},
             {{{}, 1, {9}, 0}, "1 photo today."},
             {{{}, 4, {7}, 0}, "4 photos today."},
             {{{}, 3, {9, 11, 14}, 1}, "3 photos today, between 9:00 and 14:59."},
             {{{}, 2, {}, 0}, "2 photos today."},  // no creation dates
             {{{}, 2, {0, 23}, 0}, "2 photos today, between 0:00 and 23:59."},
         })
        EXPECT_EQ(c.day.sentence(), c.sentence) << c.day.count;
}

// Stands in for the system's photo library: a test sets the access state and the assets, and the
// fake answers from them.
class FakeLibrary final : public PhotoLibrary {
public:
    Authorization state = Authorization::authorized;
    Authorization afterRequest = Authorization::denied;
    std::vector<Asset> all;
    int requests = 0;
    std::optional<std::pair<Instant, Instant>> window;

    Authorization authorization() const override { return state; }
    Authorization requestAuthorization() override {
        ++requests;
        // Stores the answer as the new state too, so a later authorization() sees the decision.
        // The test that access is asked for once relies on this.
        return state = afterRequest;
    }
    Fetch imageAssets(Instant start, Instant end) const override {
        const_cast<FakeLibrary*>(this)->window = {start, end};
        Fetch out;
        // The start is included and the end is not, so a photo taken at midnight belongs to one
        // day. Assets without a creation date are left out.
        for (const auto& a : all)
            if (a.creationDate && *a.creationDate >= start && *a.creationDate < end) out.assets.push_back(a);
        return out;
    }
};

class PhotoSourceTest : public ::testing::Test {
protected:
    // Shared with the source, so a test can change the access state or the assets after the source
    // has been built.
    std::shared_ptr<FakeLibrary> library = std::make_shared<FakeLibrary>();
    std::shared_ptr<testing::FixedClock> clock = std::make_shared<testing::FixedClock>(at("2026-12-16T20:00:00Z"));
    PhotoSource source{library, clock};
    Calendar utc{"UTC"};
};

TEST_F(PhotoSourceTest, ADayIsCountedInAHalfOpenWindow) {
    library->all = {{at("2026-12-16T09:05:00Z"), true},
                    {at("2026-12-16T09:50:00Z"), false},
                    {at("2026-12-16T23:59:00Z"), true},
                    {at("2026-12-17T00:00:00Z"), true}};
    const auto day = source.day(at("2026-12-16T15:00:00Z"), utc);
    // The fourth photo falls exactly on the excluded end. The two at 09:05 and 09:50 share one
    // entry in the hours, and two of the three counted have a place. The 15:00 passed in is turned
    // into the start of its day.
    EXPECT_EQ(day, (Day{at("2026-12-16T00:00:00Z"), 3, {9, 23}, 2}));
    EXPECT_EQ(day.sentence(), "3 photos today, between 9:00 and 23:59.");
    EXPECT_EQ(source.lastFetch(), clock->now());  // the clock, not the day

    const auto empty = source.day(at("2026-12-20T15:00:00Z"), utc);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.sentence(), std::nullopt);
}

TEST_F(PhotoSourceTest, AvailabilityHealthAndRequestFollowTheAccessState) {
    const auto denied = CapabilityAvailability::denied({PermissionDenial::Capability::photos, true});
    const auto needs = CapabilityAvailability::needsPermission(PermissionDenial::Capability::photos);
    // An unknown state is treated like one not yet decided, restricted like denied, and limited
    // access is enough to read.
    for (const auto& [state, availability] : std::vector<std::pair<Authorization, CapabilityAvailability>>{
             {Authorization::notDetermined, needs},
             {Authorization::unknown, needs},
             {Authorization::restricted, denied},
             {Authorization::denied, denied},
             {Authorization::authorized, CapabilityAvailability::available()},
             {Authorization::limited, CapabilityAvailability::available()},
         }) {
        // One source serves all the rounds. day() is called below just for the states that cannot
        // read, so no fetch is recorded and "not been read yet" still holds for the last two
        // states.
        library->state = state;
        EXPECT_EQ(source.availability(), availability);
        const bool reads = availability.isAvailable();
        const auto health = source.health();
        EXPECT_EQ(health.sourceName, "Photos");
        EXPECT_EQ(health.freshness, Freshness::unavailable(reads ? "Photos has not been read yet this session."
                                                                 : "Orvel has not been given access to Photos."));
        EXPECT_EQ(health.activeFailure, std::nullopt);  // no permission failure of its own
        if (!reads) {
            const auto passed = at("2026-12-16T15:00:00Z");
            EXPECT_EQ(source.day(passed, utc), (Day{passed, 0, {}, 0}));  // the date as passed
            EXPECT_EQ(source.lastFetch(), std::nullopt);
        }
    }

    library->state = Authorization::limited;
    library->all = {{at("2026-12-16T10:00:00Z"), false}};
    EXPECT_EQ(source.day(at("2026-12-16T15:00:00Z"), utc).count, 1);
    // The first read that goes through, so the health changes from unavailable to the clock's
    // time.
    EXPECT_EQ(source.health().freshness, Freshness::asOf(clock->now()));

    library->state = Authorization::notDetermined;
    // The fake turns from undecided to denied here, and the second call answers from that state
    // without another request.
    EXPECT_EQ(source.requestAccess(), denied);
    EXPECT_EQ(source.requestAccess(), denied);  // decided now: not asked again
    EXPECT_EQ(library->requests, 1);
}

// A minimal JPEG whose only segment is EXIF data built by libexif.
std::string jpeg(std::optional<std::string> original, std::optional<std::string> offset, bool place) {
    ExifData* data = exif_data_new();
    // Keeps libexif from adjusting entries to the standard, so the data holds what is put in
    // below.
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // Little-endian; the latitude bytes further down are written out in this order and must change
    // with it.
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    ExifMem* mem = exif_mem_new_default();
    auto add = [&](ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned long components, const void* bytes,
                   unsigned size) {
        ExifEntry* entry = exif_entry_new_mem(mem);
        entry->tag = tag;
        entry->format = format;
        entry->components = components;
        entry->size = size;
        // Entry and data come from the same allocator, because libexif releases the data through
        // the allocator of the entry.
        entry->data = static_cast<unsigned char*>(exif_mem_alloc(mem, size));
        std::memcpy(entry->data, bytes, size);
        exif_content_add_entry(data->ifd[ifd], entry);
        // The directory holds its own reference after the add, so this gives up ours and the entry
        // lives as long as the data.
        exif_entry_unref(entry);
    };
    auto ascii = [&](ExifIfd ifd, ExifTag tag, const std::string& text) {
        // An EXIF text counts its closing zero byte, hence the extra 1 in both the component count
        // and the size.
        add(ifd, tag, EXIF_FORMAT_ASCII, text.size() + 1, text.c_str(), static_cast<unsigned>(text.size() + 1));
    };
    ascii(EXIF_IFD_0, EXIF_TAG_MAKE, "Orvel test");
    if (original) ascii(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, *original);
    if (offset) ascii(EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL, *offset);
    if (place) {
        // Three fractions, each made of two 32-bit numbers with the low byte first: 52/1, 31/1 and
        // 0/1, which fills the 24 bytes.
        const unsigned char latitude[24] = {52, 0, 0, 0, 1, 0, 0, 0, 31, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
        // libexif defines the GPS tags as plain numbers outside its enum, so the cast is needed.
        add(EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, 3, latitude, 24);
    }
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data, &bytes, &size);
    // The start-of-image marker, followed by the marker of the segment that carries EXIF.
    std::string out = "\xFF\xD8\xFF\xE1";
    // The segment's length has its high byte first, whatever the EXIF byte order, and includes its
    // own two bytes. For 300 bytes of EXIF it is 302, written as 01 2E.
    out += static_cast<char>(((size + 2) >> 8) & 0xFF);
    out += static_cast<char>((size + 2) & 0xFF);
    // Appended with an explicit size, since the data contains zero bytes at which a C string would
    // end.
    out.append(reinterpret_cast<const char*>(bytes), size);
    out += "\xFF\xD9";
    // The saved buffer belongs to the caller and comes from malloc by way of the default
    // allocator. It has been copied into the string by now.
    std::free(bytes);
    exif_mem_unref(mem);
    exif_data_unref(data);
    return out;
}

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so a setModified() that follows is
    // not undone by a late write.
    std::ofstream(file, std::ios::binary) << bytes;
}

void setModified(const fs::path& file, Instant t) {
    // The first entry is the access time and the second the modification time. Both get whole
    // seconds.
    const timespec times[2] = {{static_cast<time_t>(t.secondsSinceEpoch()), 0},
                               {static_cast<time_t>(t.secondsSinceEpoch()), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(PhotoFolderLibraryTest, TheDaylightSavingDayIsTwentyThreeHoursLong) {
    // Berlin moved its clocks forward on 28 March 2027: that day runs from
    // 23:00Z on the 27th to 22:00Z on the 28th.
    testing::TemporaryDirectory temp;
    const auto root = temp / "Pictures";
    // The window is 23:00Z to 22:00Z. This photo is at 23:30Z and late.JPG at 21:30Z, both inside.
    // next.jpeg is local midnight, 22:00Z, which is the excluded end, and before.jpg at 22:59:59Z
    // misses the start by a second. The files in .thumbnails and .hidden.jpg have matching dates
    // but are skipped for the leading dot.
    write(root / "2027" / "early.jpg", jpeg("2027:03:28 00:30:00", "+01:00", true));
    write(root / "2027" / "late.JPG", jpeg("2027:03:28 23:30:00", "+02:00", false));
    write(root / "2027" / "next.jpeg", jpeg("2027:03:29 00:00:00", std::nullopt, true));  // local time
    write(root / "2027" / "before.jpg", jpeg("2027:03:27 23:59:59", "+01:00", true));
    write(root / ".thumbnails" / "t.jpg", jpeg("2027:03:28 12:00:00", "+02:00", true));
    write(root / "2027" / ".hidden.jpg", jpeg("2027:03:28 12:00:00", "+02:00", true));
    write(root / "2027" / "notes.txt", "not a photo");
    // No EXIF date: the file's time counts.
    write(root / "scan.png", "\x89PNG\r\n\x1a\n");
    setModified(root / "scan.png", at("2027-03-28T10:15:00Z"));
    write(root / "undated.jpg", jpeg(std::nullopt, std::nullopt, true));
    setModified(root / "undated.jpg", at("2027-03-28T10:45:00Z"));

    const Calendar berlin("Europe/Berlin");
    // The lambdas refer to root and berlin, which are declared before the library and so outlive
    // it. The local zone given here is used for EXIF times that have no offset.
    auto library = std::make_shared<PhotoFolderLibrary>(PhotoFolderLibrary::Options{
        .folders = [&] { return std::vector<fs::path>{root}; },
        .chooseFolders = {},
        .local = [&] { return berlin; },
    });
    PhotoSource source(library, std::make_shared<testing::FixedClock>());

    const auto day = source.day(at("2027-03-28T12:00:00Z"), berlin);
    EXPECT_EQ(day.date, at("2027-03-27T23:00:00Z"));
    EXPECT_EQ(day.count, 4);  // early, late, scan and undated
    // Hours are local: scan.png at 10:15Z and undated.jpg at 10:45Z are both in the hour 12 in
    // Berlin's summer time.
    EXPECT_EQ(day.hours, (std::vector<int>{0, 12, 23}));
    EXPECT_EQ(day.withPlace, 2);  // early and undated
    EXPECT_EQ(day.sentence(), "4 photos today, between 0:00 and 23:59.");
    EXPECT_EQ(source.health().activeFailure, std::nullopt);

    // Counted again from what was kept, and a changed file read afresh.
    write(root / "2027" / "late.JPG", jpeg("2027:03:28 23:30:00", "+02:00", true));
    // The rewritten file differs by its GPS entry, so the number with a place goes from 2 to 3.
    EXPECT_EQ(source.day(at("2027-03-28T12:00:00Z"), berlin).withPlace, 3);
}

// The photo folder chosen is gone: the day is not counted as empty, and
// the source says the folder is gone and what to do.
TEST(PhotoFolderLibraryTest, AChosenFolderThatIsGoneIsSaidAsGone) {
    testing::TemporaryDirectory temp;
    const auto gone = temp / "Pictures";
    PhotoSource source(std::make_shared<PhotoFolderLibrary>(PhotoFolderLibrary::Options{
                           .folders = [&] { return std::vector<fs::path>{gone}; }}),
                       std::make_shared<testing::FixedClock>());
    // The result alone looks like a day without photos; the failure in the health is what tells
    // the two apart. It is asked for after this read.
    EXPECT_EQ(source.day(at("2027-03-28T12:00:00Z"), Calendar("UTC")).count, 0);
    const auto failure = source.health().activeFailure;
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->summary, "Orvel cannot read the photo folder you chose, " + gone.string() + ". It is gone.");
    EXPECT_EQ(failure->recoveryAction, "Choose another folder or stop reading it in Settings \u203A Photos.");
}

TEST(PhotoMetadataTest, ExifTimesReadWithTheirOffsetOrInTheLocalZone) {
    const Calendar berlin("Europe/Berlin");
    // The offset is subtracted to reach UTC: 12:00 at -05:30 is 17:30Z. Without a usable offset
    // Berlin's summer time applies, and 12:00 becomes 10:00Z.
    EXPECT_EQ(PhotoMetadata::exifTime("2027:07:01 12:00:00", "-05:30", berlin), at("2027-07-01T17:30:00Z"));
    EXPECT_EQ(PhotoMetadata::exifTime("2027:07:01 12:00:00", "", berlin), at("2027-07-01T10:00:00Z"));
    EXPECT_EQ(PhotoMetadata::exifTime("2027:07:01 12:00:00", "garbage", berlin), at("2027-07-01T10:00:00Z"));
    // Signs and spaces are refused where digits belong, so "-9" does not pass as a number. Days
    // are checked against the calendar: 29 February is refused for 2027 and accepted for the leap
    // year 2028 below.
    for (const char* bad : {"", "    :  :     :  :  ", "0000:00:00 00:00:00", "2027-07-01 12:00:00", "2027:13:01 12:00:00",
                            "2027:03:01 -9:-9:-9", "2027:02:31 12:00:00", "2027:02:29 12:00:00", "+027:03:01 12:00:00"})
        EXPECT_EQ(PhotoMetadata::exifTime(bad, "", berlin), std::nullopt) << bad;
    // These have the shape of an offset, with a sign and a colon in place, but not the digits.
    // They void the whole time, whereas "garbage" above falls back to the local zone.
    for (const char* badOffset : {"+-1:30", "+01:-3", "-1 :30"})
        EXPECT_EQ(PhotoMetadata::exifTime("2027:07:01 12:00:00", badOffset, berlin), std::nullopt) << badOffset;
    EXPECT_EQ(PhotoMetadata::exifTime("2028:02:29 12:00:00", "+00:00", berlin), at("2028-02-29T12:00:00Z"));
}

}  // namespace
}  // namespace orvel
