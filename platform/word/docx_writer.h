#pragma once
// A word-processor document written as Office Open XML (.docx) by the suite
// itself: page margins, text typed paragraph by paragraph, inline pictures
// and one font for the whole text. It offers what the programs do with a word
// processor (a new document, page setup, typed text, pictures, the font of
// the whole story); the desktop's word processor opens the file.
#include <QByteArray>
#include <QString>

#include <vector>

namespace fx::word {

// Word's centimetre-to-point conversion.
constexpr double centimetersToPoints(double cm) { return cm * 72.0 / 2.54; }

struct PageSetup {
    // Page size and margins in points. A new document is A4 portrait with
    // the default margins of a Chinese word processor (2.54 cm top and
    // bottom, 3.17 cm left and right).
    double pageWidth = 595.3, pageHeight = 841.9;
    double topMargin = 72, bottomMargin = 72;
    double leftMargin = 89.85, rightMargin = 89.85;
};

class Document {
public:
    PageSetup &pageSetup() { return m_setup; }
    const PageSetup &pageSetup() const { return m_setup; }

    // Types text at the end of the document; a carriage return (or a line
    // feed, or CR LF) ends the paragraph and starts a new one.
    void typeText(const QString &text);
    // Places a picture file inline at the end of the document, embedded in
    // it, with the given size in points. False (nothing placed) when the file
    // cannot be read or is no picture that a document can hold (PNG, JPEG,
    // GIF, BMP, WMF, EMF).
    bool addPicture(const QString &file, double widthPoints, double heightPoints, QString *error = nullptr);
    // The same with the picture's bytes in hand.
    bool addPictureData(const QByteArray &bytes, double widthPoints, double heightPoints, QString *error = nullptr);
    // The font of the whole text: face name and size in points.
    void setFont(const QString &face, double sizePoints);

    int paragraphCount() const { return int(m_paragraphs.size()); }
    QString paragraphText(int index) const;

    // The parts of the package, for inspection.
    QByteArray documentXml() const;
    QByteArray stylesXml() const;

    // Writes the .docx file; the file appears whole or not at all.
    bool save(const QString &path, QString *error = nullptr) const;

private:
    struct Run {
        QString text;
        int picture = -1; // index into m_pictures, or -1 for text
    };
    struct Picture {
        QByteArray bytes;
        QString extension;   // png, jpeg ...
        QString contentType;
        double width = 0, height = 0; // points
    };
    std::vector<std::vector<Run>> m_paragraphs{1};
    std::vector<Picture> m_pictures;
    PageSetup m_setup;
    QString m_fontFace;
    double m_fontSize = 0; // 0: the word processor's default
};

} // namespace fx::word
