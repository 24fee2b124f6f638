#include "indexer/CompoundFile.h"

#include <QFile>
#include <QVector>
#include <QtEndian>

namespace {

const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// Sector numbers from here up mark free sectors and chain ends, not sectors.
constexpr quint32 kFirstMark = 0xFFFFFFFA;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
// Allocation table sectors named in the header itself.
constexpr int kHeaderFatSlots = 109;

quint32 u32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

const QString kCutShort = QStringLiteral("the compound file is cut short or damaged");

} // namespace

bool CompoundFile::hasSignature(const QByteArray& head)
{
    return head.startsWith(QByteArray::fromRawData(kSignature, 8));
}

QString CompoundFile::problem(const QString& path, const QStringList& streams)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    const QByteArray header = f.read(512);
    if (header.size() < 512 || !hasSignature(header))
        return QStringLiteral("not a compound file");
    const int shift = u16(header, 0x1E);
    if (shift != 9 && shift != 12)
        return QStringLiteral("the compound file's header is damaged");
    const int sectorSize = 1 << shift;
    const int perSector = sectorSize / 4;
    // The header takes the first sector's room; a last sector written only in part still counts.
    const qint64 sectors = (f.size() + sectorSize - 1) / sectorSize - 1;
    QByteArray buf;
    auto readSector = [&](quint32 id) {
        if (id >= sectors || !f.seek((qint64(id) + 1) * sectorSize))
            return false;
        buf = f.read(sectorSize);
        if (buf.isEmpty())
            return false;
        buf.append(QByteArray(sectorSize - buf.size(), '\0'));
        return true;
    };

    // The allocation table's sectors: the first ones named in the header, the rest along a chain of sectors.
    const quint32 fatCount = u32(header, 0x2C);
    if (fatCount == 0 || fatCount > sectors)
        return kCutShort;
    QVector<quint32> fatSectors;
    for (int i = 0; i < kHeaderFatSlots && quint32(fatSectors.size()) < fatCount; ++i)
        fatSectors << u32(header, 0x4C + 4 * i);
    quint32 more = u32(header, 0x44);
    for (qint64 hops = 0; quint32(fatSectors.size()) < fatCount; ++hops) {
        if (hops > sectors || !readSector(more))
            return kCutShort;
        for (int i = 0; i < perSector - 1 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors << u32(buf, 4 * i);
        more = u32(buf, 4 * (perSector - 1));
    }
    QVector<quint32> fat;
    fat.reserve(int(fatCount) * perSector);
    for (quint32 sector : fatSectors) {
        if (!readSector(sector))
            return kCutShort;
        for (int i = 0; i < perSector; ++i)
            fat << u32(buf, 4 * i);
    }
    // A file cut short still lists the sectors it lost as in use.
    for (qint64 i = 0; i < fat.size(); ++i) {
        const quint32 next = fat[i];
        if (next != kFree && (i >= sectors || (next < kFirstMark && next >= sectors)))
            return kCutShort;
    }

    // The directory: entries of 128 bytes along its chain; type 2 is a stream.
    bool found = streams.isEmpty();
    quint32 sector = u32(header, 0x30);
    for (qint64 hops = 0; sector != kEndOfChain && !found; ++hops) {
        if (hops > sectors || !readSector(sector) || sector >= quint32(fat.size()))
            return kCutShort;
        for (int e = 0; e + 128 <= sectorSize && !found; e += 128) {
            const int nameBytes = u16(buf, e + 0x40);
            if (buf.at(e + 0x42) != 2 || nameBytes < 4 || nameBytes > 64)
                continue;
            QString name;
            for (int i = 0; i + 2 < nameBytes; i += 2)
                name += QChar(u16(buf, e + i));
            found = streams.contains(name, Qt::CaseInsensitive);
        }
        sector = fat[int(sector)];
    }
    if (!found)
        return QStringLiteral("the compound file holds no %1 stream").arg(streams.join(QStringLiteral(" or ")));
    return QString();
}
