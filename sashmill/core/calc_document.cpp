#include "sashmill/core/calc_document.h"

#include "common/gbk.h"
#include "common/scratch.h"
#include "common/vb.h"
#include "platform/word/docx_writer.h"
#include "sashmill/core/pub_function.h"

#include <QFile>
#include <QFileInfo>

namespace sashmill {

const QString kSectionAnchor = QStringLiteral("(3).选用型材的截面特性:");

namespace {

const QString kDocumentName = QStringLiteral("计算书%1.docx");

// A report this program wrote in its own scratch folder.
QStringList reportLines(const QString &name)
{
    const QString path = scratchPath(name);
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
    for (const QString &line : reportLines(QStringLiteral("wind.txt")))
        doc.typeText(line + cr);
    for (const QString &line : reportLines(QStringLiteral("glass.txt")))
        doc.typeText(line + cr);
    const QString pictureFile = scratchPath(QStringLiteral("xc.wmf"));
    for (const QString &line : reportLines(QStringLiteral("gj.txt"))) {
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

    // Written whole before it takes its name, the first free one: another
    // Sashmill started from the same folder gets the next one instead of
    // saving over this document, and a run stopped while it writes leaves
    // no empty or half-written 计算书N.docx. The document is written in the
    // program's own scratch folder, so what a stopped run was writing goes
    // with that folder once the run has ended.
    const QString folder = programPath(QStringLiteral("\\temp"));
    const QString work = QFileInfo(folder).isDir() ? fx::ownScratchFolder(folder) : QString();
    QString error;
    const QString target = fx::saveNumberedFile(
        folder, kDocumentName,
        [&doc](const QString &path, QString *why) {
            if (doc.save(path, why))
                return true;
            if (why && why->isEmpty())
                *why = fx::VbError::standardDescription(75);
            return false;
        },
        &error, work);
    if (target.isEmpty())
        throw fx::VbError(75, error.isEmpty() ? fx::VbError::standardDescription(75) : error);
    return target;
}

void ClearEndedRuns()
{
    const QString folder = programPath(QStringLiteral("\\temp"));
    // Sashmill hands none of its scratch files to another program: an ended
    // run's folder goes at once.
    fx::clearEndedScratch(folder, true);
    fx::clearEndedNumberedSaves(folder, kDocumentName);
}

} // namespace sashmill
