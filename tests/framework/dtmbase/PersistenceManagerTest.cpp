// CPersistenceManager on its own, against recording doubles: the exact bytes of
// a saved data set, the fields each stream version carries, an object text that
// must survive a save and a load, failing Strings,
// the size query, the dirty state after loads and saves, the events around
// them, and the destruction with a lock still held.
#include "framework/dtmbase/PersistenceManager.h"

#include "tests/framework/dtmbase/PersistenceRig.h"
#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/StreamTestSupport.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/dtmbase/StringObject.h"
#include "framework/documents/DeviceType.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/LittleEndian.h"

#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The device type that most streams below start with. Its name 'TMX330' is read back after a load
// to show that the device type was applied.
constexpr const char16_t* kDeviceTypeText =
    u"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:VersionInformation name='TMX330' "
    u"vendor='Korvalent Instrumentation' version='1.0' date='2016-03-14'/></fdt:DtmDeviceType>";
// The first String of a stream from version 1 on. A version 0 stream has no such mark and starts
// with the device type, so the reader has to tell the two apart by this text.
constexpr std::u16string_view kMagic = u"786733B6-1A38-4008-8279-35199C31106C";

Bytes BytesOf(const std::string& bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

// Four bytes with the lowest first: Dword(1) gives 01 00 00 00.
Bytes Dword(DWORD value)
{
    std::string bytes;
    CLittleEndian::Append(bytes, value, 4);
    return BytesOf(bytes);
}

/// A String: the byte count, then the UTF-16LE text.
Bytes String(std::u16string_view text)
{
    std::string bytes;
    // The count is in bytes, not characters, and leaves out the four bytes of the count itself:
    // "tag0" is written as 8 followed by 8 bytes, with no terminator.
    CLittleEndian::Append(bytes, text.size() * 2, 4);
    CLittleEndian::AppendUtf16(bytes, text);
    return BytesOf(bytes);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

/// The header of a stream of `version` with `count` objects.
Bytes Header(DWORD version, DWORD count)
{
    // The version comes straight after the mark because the reader needs it to know which fields
    // follow the device type. The count says how many object Strings end the stream.
    return Join({String(kMagic), Dword(version), Dword(count)});
}

/// A repository block with the one item "New" = 7 (VT_I4).
Bytes RepositoryWithNew()
{
    // The item count comes first, then for the item its name, a two-byte type (03 00) and the
    // four-byte value (07 00 00 00).
    return Join({Dword(1), String(u"New"), Bytes{0x03, 0x00, 0x07, 0x00, 0x00, 0x00}});
}

std::u16string Text(const _bstr_t& text)
{
    return std::u16string(text.view());
}

/// The error code of the CBaseException `call` raises; 0 when it completes.
template <class Call>
int RaisedCodeOf(Call&& call)
{
    // Other exception types are not caught, so they fail the test instead of passing for an error
    // code.
    try
    {
        call();
    }
    catch (const CBaseException& e)
    {
        return e.GetErrorCode();
    }
    return 0;
}

/// One DTM's persistence (PersistenceRig) with the steps the tests take on it.
struct PersistedDtm : PersistenceRig
{
    /// As a new data set: the frame's device type is accepted and the objects registered.
    void AcceptDeviceType()
    {
        CDeviceType offered;
        offered.LoadFromXML(kDeviceTypeText);
        offered.CopyTo(deviceType);
        // Called by hand because no load takes place here. After it the manager has two objects to
        // write, the tag and the address in that order.
        owner.OnDeviceTypeAccepted(offered);
    }

    /// Loads `bytes`; the error code of the failure, 0 when it loads.
    int Load(const Bytes& bytes)
    {
        const IStreamPtr stream = StreamOf(bytes);
        // Raised errors become a number, so a row can compare success and failure in the same way.
        return RaisedCodeOf([&] { manager.Load(stream); });
    }

    size_t ParameterChanges() const
    {
        return notification.Log().Calls("IDTMNotification::SignalParameterChanged").size();
    }
};

// One DTM for tests with a single course. Tests with a table create a PersistedDtm for each row
// instead, so that dirty flags, events and values do not pass from one row to the next.
class PersistenceManagerTest : public ::testing::Test
{
protected:
    PersistedDtm m_dtm;
};

TEST_F(PersistenceManagerTest, SaveWritesHeaderDeviceTypeStatusRepositoryAndObjectsByteForByte)
{
    m_dtm.AcceptDeviceType();
    m_dtm.tag.SetValue(u"TMX330");
    m_dtm.address.SetValue(u"<BusInformation><SlaveAddress slaveAddress='0'/></BusInformation>");
    m_dtm.status.SetDataSetState(1);
    m_dtm.status.SetIsModifiedInDevice(true);

    const IStreamPtr stream = StreamOf({});
    m_dtm.manager.Save(stream, false);

    // After the header and the device type come the data set state (1), the modified flag (1) and
    // the repository's item count (0, so no items), then the two objects. The device type and the
    // address are taken from the objects themselves, while the order and the counts are spelled
    // out here.
    const Bytes expected = Join({Header(4, 2), String(m_dtm.deviceType.WriteToXML().view()), Dword(1), Dword(1),
                                 Dword(0), String(u"TMX330"), String(m_dtm.address.GetString().view())});
    const Bytes written = AllBytes(stream);
    EXPECT_EQ(written, expected);
    ASSERT_GE(written.size(), 4u);
    // Checked against fixed bytes, apart from the helpers above: the mark has 36 characters of two
    // bytes each, which is 72 or 0x48.
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), (Bytes{0x48, 0x00, 0x00, 0x00}));
    EXPECT_EQ(m_dtm.owner.LibraryEvents(), (std::vector<LONG>{4, 5}));
}

TEST_F(PersistenceManagerTest, EachStreamVersionIsReadWithItsOwnFields)
{
    // A stream and the values expected after loading it over the old ones that the loop sets
    // first.
    struct Row
    {
        const char* name;
        Bytes stream;
        std::u16string tag;
        std::u16string address;
        LONG dataSetState;
        bool modified;
        bool repositoryLoaded;
    };
    const Bytes deviceType = String(kDeviceTypeText);
    // Each version adds to the one before: 1 the mark, version and object count, 2 the data set
    // state, 3 the modified flag, 4 the repository block. With a count of 1 the address keeps its
    // old value. A flag of 5 reads as true, since any value but 0 does. A higher version is read
    // as 4, and what follows the counted objects is ignored.
    const Row rows[] = {
        {"version 0: the device type, then one String per object",
         Join({deviceType, String(u"tag0"), String(u"address0")}), u"tag0", u"address0", 2, true, false},
        {"version 1 with one object of two", Join({Header(1, 1), deviceType, String(u"tag1"), String(u"address1")}),
         u"tag1", u"old address", 2, true, false},
        {"version 2", Join({Header(2, 2), deviceType, Dword(3), String(u"tag2"), String(u"address2")}), u"tag2",
         u"address2", 3, true, false},
        {"version 3", Join({Header(3, 2), deviceType, Dword(3), Dword(0), String(u"tag3"), String(u"address3")}),
         u"tag3", u"address3", 3, false, false},
        {"version 4",
         Join(
             {Header(4, 2), deviceType, Dword(3), Dword(5), RepositoryWithNew(), String(u"tag4"), String(u"address4")}),
         u"tag4", u"address4", 3, true, true},
        {"version 7 is read as 4",
         Join({Header(7, 2), deviceType, Dword(3), Dword(0), RepositoryWithNew(), String(u"tag7"), String(u"address7"),
               String(u"beyond the objects")}),
         u"tag7", u"address7", 3, false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PersistedDtm dtm;
        // Values that differ from those in the streams, so that a field the version does not carry
        // can be seen to stay as it was: state 2 survives versions 0 and 1, the modified flag also
        // version 2.
        dtm.tag.SetValue(u"old tag");
        dtm.address.SetValue(u"old address");
        dtm.status.SetDataSetState(2);
        dtm.status.SetIsModifiedInDevice(true);
        dtm.manager.GetRepository().SetItem(u"Kept", _variant_t(LONG{1}));

        ASSERT_EQ(dtm.Load(row.stream), 0);
        EXPECT_EQ(Text(dtm.tag.GetString()), row.tag);
        EXPECT_EQ(Text(dtm.address.GetString()), row.address);
        EXPECT_EQ(dtm.status.GetDataSetState(), row.dataSetState);
        EXPECT_EQ(dtm.status.GetIsModifiedInDevice(), row.modified);
        // A loaded repository block is merged in. Items that the stream does not name stay, even
        // under versions 4 and 7.
        EXPECT_NO_THROW(dtm.manager.GetRepository().GetItem(u"Kept"));
        // The item set above made the repository dirty, and reading a repository block is what
        // clears that. Older streams have no such block, so it stays dirty.
        EXPECT_EQ(dtm.manager.GetRepository().IsDirty(), !row.repositoryLoaded);
        if (row.repositoryLoaded)
        {
            EXPECT_EQ(dtm.manager.GetRepository().GetItem(u"New").lVal, 7);
        }
        EXPECT_EQ(Text(dtm.deviceType.GetVerInfo_Name()), u"TMX330");
        EXPECT_EQ(dtm.owner.LibraryEvents(), (std::vector<LONG>{2, 3}));
    }
}

TEST_F(PersistenceManagerTest, AStringLongerThanTheStreamFailsTheLoadAfterTheLastEvent)
{
    // A broken stream and the events that still come. Event 3 ends a failed load too.
    struct Row
    {
        const char* name;
        Bytes stream;
        std::vector<LONG> events;
    };
    // In the first row 1000 bytes are announced but far fewer follow, and the load fails before
    // event 2. In the second the device type is read and accepted, so event 2 has already come
    // when the tag's count fails. In the third the mark cannot be read, the stream is taken for
    // version 0, and the device type fails in turn.
    const Row rows[] = {
        {"the device type's count exceeds the stream",
         Join({Header(4, 2), Dword(1000), String(u"<fdt:DtmDeviceType")}),
         {3}},
        {"an object's count is 0xFFFFFFF0",
         Join({Header(4, 2), String(kDeviceTypeText), Dword(0), Dword(0), Dword(0), Dword(0xFFFFFFF0u), Dword(0)}),
         {2, 3}},
        {"the first String is unreadable, so it is read as a version 0 stream",
         Join({Dword(0xFFFFFFF0u), String(u"no more")}),
         {3}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PersistedDtm dtm;
        EXPECT_EQ(dtm.Load(row.stream), ERR_STD_EXCEPTION);
        EXPECT_EQ(dtm.owner.LibraryEvents(), row.events);
    }
}

TEST_F(PersistenceManagerTest, AnObjectTextThatReadsAsAWrappedTextLoadsTheSameAfterASave)
{
    // An older data set whose address is a wrapped text holding a wrapped text: saved
    // as it was read, it lost its outer element on the next load.
    const Bytes older = Join({String(kDeviceTypeText), String(u"tag"),
                              String(u"<StringObject>&lt;StringObject&gt;x&lt;/StringObject&gt;</StringObject>")});
    ASSERT_EQ(m_dtm.Load(older), 0);
    // The load takes off one layer: the outer element goes, the escaped signs are turned back, and
    // what is left looks like a wrapped text itself. Saved without a new layer, it would come back
    // as just "x".
    ASSERT_EQ(Text(m_dtm.address.GetString()), u"<StringObject>x</StringObject>");
    const IStreamPtr saved = StreamOf({});
    m_dtm.manager.Save(saved, false);

    PersistedDtm again;
    ASSERT_EQ(again.Load(AllBytes(saved)), 0);
    EXPECT_EQ(Text(again.address.GetString()), u"<StringObject>x</StringObject>");
    const IStreamPtr resaved = StreamOf({});
    again.manager.Save(resaved, false);
    // Loading and saving once more must give the same bytes, so the text neither loses nor gains a
    // layer with each round.
    EXPECT_EQ(AllBytes(resaved), AllBytes(saved));
}

TEST_F(PersistenceManagerTest, TheSizeIsWhatTheNextSaveWritesWithoutEventOrDirtyChange)
{
    m_dtm.AcceptDeviceType();
    m_dtm.tag.SetValue(u"TMX330");
    // An item with a text value, so that the size has to count a filled repository block and not
    // just its item count.
    m_dtm.manager.GetRepository().SetItem(u"ChannelProperty::Address", _variant_t(u"3"));
    m_dtm.owner.Log().Clear();

    // The size must come from the same data as a save, but none of a save's effects may follow.
    // The checks below come before the real save, which clears the flags.
    const DWORD size = m_dtm.manager.CalculatePersistSize();
    EXPECT_TRUE(m_dtm.owner.LibraryEvents().empty());
    EXPECT_TRUE(m_dtm.manager.IsDirty());
    EXPECT_TRUE(m_dtm.tag.IsDirty());
    EXPECT_TRUE(m_dtm.manager.GetRepository().IsDirty());
    EXPECT_EQ(m_dtm.ParameterChanges(), 0u);

    const IStreamPtr stream = StreamOf({});
    m_dtm.manager.Save(stream, true);
    EXPECT_EQ(AllBytes(stream).size(), size);
}

TEST_F(PersistenceManagerTest, LoadsLeaveTheDataSetCleanOnlyAfterAFirstLoadOfTheCurrentVersion)
{
    const Bytes version4 = Join(
        {Header(4, 2), String(kDeviceTypeText), Dword(1), Dword(0), Dword(0), String(u"TMX330"), String(u"address")});
    // The same data without the repository's item count, the field that version 4 added.
    const Bytes version3 =
        Join({Header(3, 2), String(kDeviceTypeText), Dword(1), Dword(0), String(u"TMX330"), String(u"address")});
    // The loads of one DTM and the state afterwards. The code, the details and the events belong
    // to the last load, accepted counts over all of them.
    struct Row
    {
        const char* name;
        std::vector<Bytes> loads; // in order; the last one is looked at
        bool supported;
        DTMState state;
        int code;
        std::u16string details;
        bool dirty;
        size_t accepted;
        std::vector<LONG> events; // of the last load
    };
    // The second load leaves the data set dirty although the bytes are the same, and accepted
    // stays at 1: the device type is accepted at the first load alone. The refused type and the
    // state Zombie both stop the load before event 2, so the data set keeps the dirty state it was
    // created with.
    const Row rows[] = {
        {"a first load of version 4", {version4}, true, DTMState::Up, 0, u"", false, 1, {2, 3}},
        {"a first load of version 3: the repository stays dirty",
         {version3},
         true,
         DTMState::Up,
         0,
         u"",
         true,
         1,
         {2, 3}},
        {"a second load", {version4, version4}, true, DTMState::Up, 0, u"", true, 1, {2, 3}},
        {"a refused device type", {version4}, false, DTMState::Up, ERR_DEVICE_TYPE_NOT_SUPPORTED, u"", true, 0, {3}},
        {"a first load in state Zombie",
         {version4},
         true,
         DTMState::Zombie,
         ERR_REJECTED_BY_STATE_MACHINE,
         u"Reload in state Zombie not allowed!",
         true,
         0,
         {3}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PersistedDtm dtm;
        dtm.owner.SetDeviceTypeSupported(row.supported);
        dtm.status.SetState(row.state, false, u"");

        std::optional<CBaseException> failure;
        size_t eventsBefore = 0;
        for (const Bytes& bytes : row.loads)
        {
            // Noted before each load, so after the loop it marks where the events of the last load
            // begin. In the second-load row it is 2, which skips the pair of the first load.
            eventsBefore = dtm.owner.LibraryEvents().size();
            const IStreamPtr stream = StreamOf(bytes);
            // Overwritten by each load; it is empty when the last one succeeded.
            failure = xmltest::Raised([&] { dtm.manager.Load(stream); });
        }
        EXPECT_EQ(failure ? failure->GetErrorCode() : 0, row.code);
        if (failure)
        {
            EXPECT_EQ(Text(failure->GetDetails()), row.details);
            // Position 0 means that the location begins with this name; more text may follow it.
            EXPECT_EQ(Text(failure->GetLocation()).find(u"CPersistenceManager::ReadFromStream"), 0u);
            // Nothing of the data set was applied.
            EXPECT_FALSE(dtm.deviceType.GetElement());
            EXPECT_EQ(dtm.status.GetDataSetState(), 0);
            EXPECT_TRUE(dtm.tag.GetString().view().empty());
        }
        EXPECT_EQ(dtm.manager.IsDirty(), row.dirty);
        EXPECT_EQ(dtm.owner.DeviceTypeAcceptedCount(), row.accepted);
        const std::vector<LONG> events = dtm.owner.LibraryEvents();
        EXPECT_EQ(std::vector<LONG>(events.begin() + static_cast<std::ptrdiff_t>(eventsBefore), events.end()),
                  row.events);
    }
}

TEST_F(PersistenceManagerTest, SaveClearsTheDirtyFlagsOnlyWhenAskedAndSignalsAChangeOnlyWhenThereWasOne)
{
    // The dirty state before the save, the caller's wish to clear it, and what follows from the
    // two.
    struct Row
    {
        const char* name;
        bool dirtyBefore;
        bool clearDirty;
        bool dirtyAfter;
        size_t parameterChanged;
    };
    // The change signal needs both a dirty data set and a clearing save. A save that clears
    // nothing is silent, even though the data set was dirty.
    const Row rows[] = {
        {"a dirty data set, cleared", true, true, false, 1},
        {"a clean data set, cleared", false, true, false, 0},
        {"a dirty data set, not cleared", true, false, true, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PersistedDtm dtm;
        dtm.AcceptDeviceType();
        // The device type and the tag are changed so that they are dirty on their own account. The
        // address is left alone and still counts as dirty, as a new object does.
        dtm.deviceType.SetSubDeviceType(u"changed");
        dtm.tag.SetValue(u"TMX330");
        if (!row.dirtyBefore)
        {
            // A clearing save is how the data set becomes clean. Its own signal and events are
            // removed, so that the save under test is counted alone.
            dtm.manager.Save(StreamOf({}), true);
            dtm.notification.Log().Clear();
            dtm.owner.Log().Clear();
        }
        ASSERT_EQ(dtm.manager.IsDirty(), row.dirtyBefore);

        dtm.manager.Save(StreamOf({}), row.clearDirty);
        EXPECT_EQ(dtm.manager.IsDirty(), row.dirtyAfter);
        EXPECT_EQ(dtm.deviceType.IsDirty(), row.dirtyAfter);
        EXPECT_EQ(dtm.manager.GetRepository().IsDirty(), row.dirtyAfter);
        EXPECT_EQ(dtm.tag.IsDirty(), row.dirtyAfter);
        EXPECT_EQ(dtm.address.IsDirty(), row.dirtyAfter);
        EXPECT_EQ(dtm.ParameterChanges(), row.parameterChanged);
        // The two events surround every one of these saves, whether or not it clears or signals
        // anything.
        EXPECT_EQ(dtm.owner.LibraryEvents(), (std::vector<LONG>{4, 5}));
    }
}

TEST_F(PersistenceManagerTest, SaveAndLoadFailuresComeAfterTheEventsWithTheOperationsLocation)
{
    struct Row
    {
        const char* name;
        bool save;
        const char16_t* location;
        std::vector<LONG> events;
    };
    // The failing save has already raised 4 and still raises 5. The failing load cannot read a
    // device type, so 2 is missing and 3 comes alone.
    const Row rows[] = {
        {"save", true, u"CPersistenceManager::WriteToStream", {4, 5}},
        {"load", false, u"CPersistenceManager::ReadFromStream", {3}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PersistedDtm dtm;
        dtm.AcceptDeviceType();
        // Reading and writing both fail on this stream, so one row can use it for the save and the
        // other for the load.
        const IStreamPtr stream = FailingStreamOf(E_FAIL);
        const std::optional<CBaseException> failure = xmltest::Raised([&] {
            if (row.save)
                dtm.manager.Save(stream, true);
            else
                dtm.manager.Load(stream);
        });
        ASSERT_TRUE(failure);
        EXPECT_EQ(Text(failure->GetLocation()).find(row.location), 0u);
        EXPECT_EQ(dtm.owner.LibraryEvents(), row.events);
        // The save was asked to clear the flags, but a failed one must not: the changes are not
        // stored, so the data set stays dirty and no change is signalled.
        EXPECT_TRUE(dtm.manager.IsDirty());
        EXPECT_EQ(dtm.ParameterChanges(), 0u);
    }
}

TEST_F(PersistenceManagerTest, AFailingEventIsLoggedAndTheSaveOrLoadGoesOn)
{
    LogCapture log;
    m_dtm.AcceptDeviceType();
    m_dtm.tag.SetValue(u"TMX330");
    // Switched on after the device type is accepted, so that the preparation runs undisturbed.
    m_dtm.owner.SetLibraryNotificationThrows(true);

    const IStreamPtr stream = StreamOf({});
    ASSERT_NO_THROW(m_dtm.manager.Save(stream, true));
    // Changed after the save, so that the old value can come back only through the load.
    m_dtm.tag.SetValue(u"changed");
    ASSERT_NO_THROW(m_dtm.manager.Load(stream)); // left at its end: read from the start

    EXPECT_EQ(Text(m_dtm.tag.GetString()), u"TMX330");
    // All four events were raised although each one threw: a failing first event keeps neither the
    // work nor the second event from following.
    EXPECT_EQ(m_dtm.owner.LibraryEvents(), (std::vector<LONG>{4, 5, 2, 3}));
    // One entry for each of the four events.
    EXPECT_EQ(log.CountContaining(u"C++ Exception"), 4u);
}

TEST_F(PersistenceManagerTest, DestructionWithALockHeldLogsTheMissingUnlockWithoutAskingTheFrame)
{
    // The number of locks still held at the end and the log entries that the destructor must
    // write.
    struct Row
    {
        int locks;
        size_t entries;
    };
    // Two open locks give one entry, not two: the destructor reports that the data set is locked,
    // whatever the count.
    for (const Row row : {Row{1, 1}, Row{2, 1}, Row{0, 0}})
    {
        SCOPED_TRACE(row.locks);
        // Declared outside the inner block so that it is still capturing when the manager is
        // destroyed at the block's end.
        LogCapture log;
        {
            CPersistenceManager manager;
            manager.Init(&m_dtm.status, &m_dtm.notification, &m_dtm.container, &m_dtm.owner, &m_dtm.deviceType);
            for (int i = 0; i < row.locks; ++i)
                ASSERT_TRUE(manager.LockDataSet());
            // Removes the lock request, so that a call found afterwards can come from the
            // destructor alone.
            m_dtm.container.Log().Clear();
        }
        EXPECT_EQ(log.CountContaining(u"Missing UnlockDataSet!"), row.entries);
        EXPECT_EQ(log.CountContaining(u"CPersistenceManager::~CPersistenceManager"), row.entries);
        // The destructor logs and leaves the frame alone; it sends no late unlock.
        EXPECT_TRUE(m_dtm.container.Log().Calls().empty());
    }
}

} // namespace
