#include "sashmill/core/calc_document.h"

#include "common/gbk.h"
#include "common/vb.h"
#include "platform/word/docx_writer.h"
#include "sashmill/core/pub_function.h"

#include <QFileInfo>

namespace sashmill {

const QString kSectionAnchor = QStringLiteral("(3).选用型材的截面特性:");

namespace {

QStringList reportLines(const QString &relative)
{
    const QString path = programPath(relative);
    QStringList lines;
    if (!QFileInfo(path).isFile())
        throw fx::VbError::standard(53);
    if (!fx::readGbkLines(path, lines))
        throw fx::VbError::standard(75);
    return lines;
}

} // namespace

fx::word::Document ComposeCalculationDocument(const std::optional<QByteArray> &picture)
{
    fx::word::Document doc;
    const QChar cr(13);
    for (const QString &line : reportLines(QStringLiteral("\\temp\\wind.txt")))
        doc.typeText(line + cr);
    for (const QString &line : reportLines(QStringLiteral("\\temp\\glass.txt")))
        doc.typeText(line + cr);
    const QString pictureFile = programPath(QStringLiteral("\\temp\\xc.wmf"));
    for (const QString &line : reportLines(QStringLiteral("\\temp\\gj.txt"))) {
        doc.typeText(line + cr);
        if (line != kSectionAnchor)
            continue;
        if (picture ? picture->isEmpty() : !QFileInfo(pictureFile).isFile())
            throw fx::VbError::standard(53);
        QString error;
        const bool placed = picture ? doc.addPictureData(*picture, double(278.65f), double(170.1f), &error)
                                    : doc.addPicture(pictureFile, double(278.65f), double(170.1f), &error);
        if (!placed)
            throw fx::VbError(481, QStringLiteral("无效图片"));
        doc.typeText(QString(cr));
    }
    doc.setFont(QStringLiteral("宋体"), 14);
    doc.pageSetup().topMargin = doc.pageSetup().bottomMargin = 60;
    doc.pageSetup().leftMargin = doc.pageSetup().rightMargin = 60;
    return doc;
}

QString BuildCalculationDocument(const std::optional<QByteArray> &picture)
{
    const fx::word::Document doc = ComposeCalculationDocument(picture);

    QString target;
    for (int n = 1; target.isEmpty() || QFileInfo::exists(target); ++n)
        target = programPath(QStringLiteral("\\temp\\计算书%1.docx").arg(n));
    QString error;
    if (!doc.save(target, &error))
        throw fx::VbError(75, error.isEmpty() ? fx::VbError::standardDescription(75) : error);
    return target;
}

} // namespace sashmill
