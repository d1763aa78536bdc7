/*
 * Copies a profile row's picture field to the scratch picture file, and shows a picture file in a
 * label, returning the bytes it showed.
 */
#include "sashmill/ui/profile_picture.h"

#include "common/vb.h"
#include "platform/db/db.h"
#include "sashmill/core/pub_function.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSqlRecord>

namespace sashmill {

QString sectionPicturePath() { return scratchPath(QStringLiteral("xc.wmf")); }

void writeSectionPicture(const QSqlRecord &row)
{
    if (row.count() < 18)
        throw fx::VbError::standard(9);
    const QSqlField field = row.field(17);
    fx::db::ReadBlobToFile(field, sectionPicturePath(), field.value().toByteArray().size());
}

QByteArray showPicture(QLabel *box, const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives empty bytes and so a null image. A missing file and a bad
    // one therefore end in the same error, raised before the label changes.
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        throw fx::VbError(481, QStringLiteral("无效图片"));
    box->setPixmap(QPixmap::fromImage(image));
    return bytes;
}

} // namespace sashmill
