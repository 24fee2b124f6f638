// The tag of a document-list window: entries read by key and changed one key at a time with values that come from
// the window's boxes (the search keyword among them).
#include "FuzzCheck.h"
#include "lists/ListTag.h"

#include <QStringList>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

QString text(FuzzedDataProvider& in, size_t length)
{
    const std::string bytes = in.ConsumeRandomLengthString(length);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString key = text(in, 16);
    const QString value = text(in, 64);
    const bool standard = in.ConsumeBool();
    const QString rest = text(in, 4096);

    // Either a tag as the main window writes it or any text at all.
    ListTag tag = standard ? ListTag::personalFolder(in.ConsumeIntegral<qint64>()) : ListTag(rest);
    if (standard && !rest.isEmpty())
        tag.ModyTag(QStringLiteral("KeyWord"), rest);
    tag.ReadTag(key);

    const QStringList entriesBefore = tag.text().split(ListTag::separator());
    QStringList keysBefore;
    for (const QString& entry : entriesBefore)
        keysBefore << entry.section(QLatin1Char('='), 0, 0);
    const bool hadKey = !tag.isEmpty() && keysBefore.contains(key);

    tag.ModyTag(key, value);

    // A change touches one entry: every other entry still reads as before, and no entry comes or goes.
    const QStringList entriesAfter = tag.text().split(ListTag::separator());
    if (!hadKey) {
        FUZZ_CHECK(entriesAfter == entriesBefore);
        return 0;
    }
    FUZZ_CHECK(entriesAfter.size() == entriesBefore.size());
    const int changed = static_cast<int>(keysBefore.indexOf(key));
    for (int i = 0; i < entriesBefore.size(); ++i) {
        if (i != changed)
            FUZZ_CHECK_SHOW(entriesAfter.at(i) == entriesBefore.at(i),
                            QStringLiteral("key %1 value %2\nbefore %3\nafter  %4")
                                .arg(key, value, entriesBefore.join(ListTag::separator()), tag.text()));
    }
    // The value reads back up to its own first "=" (and without a separator it may not carry).
    const QString stored = tag.ReadTag(key);
    FUZZ_CHECK(value.startsWith(stored));
    if (!value.contains(QLatin1Char('=')) && !value.contains(QLatin1Char('|')))
        FUZZ_CHECK(stored == value);
    return 0;
}
