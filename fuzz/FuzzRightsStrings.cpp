// The rights strings of user rows, as found in the database (written by this program, older ones, or by hand):
// read, checked and edited without losing or changing the entries an edit does not concern.
#include "FuzzCheck.h"
#include "data/RightsStrings.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace RightsStrings;

namespace {

QString text(FuzzedDataProvider& in, size_t length)
{
    const std::string bytes = in.ConsumeRandomLengthString(length);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool sameEntry(const FolderRightEntry& a, const FolderRightEntry& b)
{
    return a.folderId == b.folderId && a.rootFlag == b.rootFlag && a.rights == b.rights;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const qint64 newId = in.ConsumeIntegral<qint64>();
    const int rightId = in.ConsumeIntegral<int>();
    const QString chain = text(in, 64);
    MemberTicks ticks;
    ticks.read = in.ConsumeBool();
    ticks.write = in.ConsumeBool();
    ticks.browse = in.ConsumeBool();
    ticks.inherit = in.ConsumeBool();
    ticks.manage = in.ConsumeBool();
    ticks.unlock = in.ConsumeBool();
    const QString zxfwqx = text(in, 4096);

    HasRightId(zxfwqx, rightId);
    FolderRightIndex(zxfwqx);
    const QList<FolderRightEntry> entries = ParseFolderRights(zxfwqx);
    const QString problem = CheckFolderRights(zxfwqx);
    for (const FolderRightEntry& e : entries) {
        for (int i = -1; i <= 6; ++i)
            e.has(i);
    }

    // Removing a folder's entries removes those and only those.
    const qint64 id =
        entries.isEmpty() ? newId : entries.at(in.ConsumeIntegralInRange<int>(0, entries.size() - 1)).folderId;
    {
        QList<FolderRightEntry> expected;
        for (const FolderRightEntry& e : entries) {
            if (e.folderId != id)
                expected << e;
        }
        const QList<FolderRightEntry> after = ParseFolderRights(RemoveFolderEntry(zxfwqx, id));
        FUZZ_CHECK(after.size() == expected.size());
        for (int i = 0; i < after.size(); ++i)
            FUZZ_CHECK(sameEntry(after.at(i), expected.at(i)));
        // A string without malformed entries stays without them.
        if (problem.isEmpty())
            FUZZ_CHECK(CheckFolderRights(RemoveFolderEntry(zxfwqx, id)).isEmpty());
    }

    // Clearing a root flag changes the flag of that folder's root entries only.
    {
        const QList<FolderRightEntry> after = ParseFolderRights(ClearRootFlag(zxfwqx, id));
        FUZZ_CHECK(after.size() == entries.size());
        for (int i = 0; i < after.size(); ++i) {
            FolderRightEntry expected = entries.at(i);
            if (expected.folderId == id && expected.isRoot())
                expected.rootFlag = QStringLiteral("0");
            FUZZ_CHECK(sameEntry(after.at(i), expected));
        }
    }

    // A created folder adds one entry at the end with every right.
    {
        const QList<FolderRightEntry> after = ParseFolderRights(AppendCreatedFolder(zxfwqx, newId, chain));
        FUZZ_CHECK(after.size() == entries.size() + 1);
        for (int i = 0; i < entries.size(); ++i)
            FUZZ_CHECK(sameEntry(after.at(i), entries.at(i)));
        FUZZ_CHECK(after.last().folderId == newId && after.last().rights == QLatin1String("111111"));
    }

    // A member entry is one well-formed entry of six rights.
    {
        const QString entry = MemberEntry(newId, chain, zxfwqx, ticks);
        FUZZ_CHECK(CheckFolderRights(entry).isEmpty());
        const QList<FolderRightEntry> parsed = ParseFolderRights(entry);
        FUZZ_CHECK(parsed.size() == 1 && parsed.first().folderId == newId && parsed.first().rights.size() == 6);
        FUZZ_CHECK(parsed.first().has(0) == (ticks.read || ticks.write));
    }
    return 0;
}
