#pragma once
// Builds the handbook's built-in content in memory: the catalogue of steel
// sections with their tables (rows read from text tables), the twelve
// built-in profile types with their area formulas and pictures, the basic
// data and the empty root of the user's categories. Saved as the system
// data file, this is what ships with the program.
#include "alloydex/core/handbook_model.h"

#include <QString>
#include <memory>
#include <stdexcept>

namespace alloydex {

// A table or picture file that cannot be read, or a line that does not fit
// its table; the build ends and nothing is handed over.
class FactoryError : public std::runtime_error {
public:
    explicit FactoryError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

class TMetalFactory {
public:
    // tableFolder holds the text tables (Circle.txt …), pictureFolder the GIF
    // pictures of the profile types (1.gif … cao.gif).
    TMetalFactory(const QString &tableFolder, const QString &pictureFolder);
    virtual ~TMetalFactory() = default;

    virtual std::unique_ptr<TshMatelDataList> NewCategory(const QByteArray &name);
    virtual std::unique_ptr<TshMatelType> NewProfileType(const QByteArray &name, const QByteArray &description,
                                                         const QByteArray &formula, double density, double length);
    virtual std::unique_ptr<tshmateltypelist> BuildProfileTypes();
    // columns: comma-separated pairs of column name and caption.
    virtual std::unique_ptr<tshmatelData> NewTable(int typeIndex, const QByteArray &name, double density,
                                                   const QByteArray &columns);
    virtual std::unique_ptr<TshMaterialList> BuildBasicData();
    // columns: comma-separated names.
    virtual std::unique_ptr<TshMaterialData> NewBasicTable(const QByteArray &columns, const QByteArray &name);
    virtual void AddParameter(const QByteArray &name, const QByteArray &caption, TVariables &variables,
                              const QByteArray &defaultText);

    std::unique_ptr<TshMatelList> BuildCatalog();
    std::unique_ptr<TshMatelDataList> BuildUserRoot();
    // Appends the rows of a text table to a catalogue table.
    void LoadRows(const QString &fileName, tshmatelData &table);

    // The fields of one table line after its "=": separated by ";" or blanks,
    // optionally in double quotes; a final ";" gives a last, empty field.
    static QList<QByteArray> SplitFields(const QByteArray &text);

private:
    // The lines of a text table, each split into its fields (blank lines
    // left out); fileName is relative to the table folder.
    QList<QList<QByteArray>> readTable(const QString &fileName) const;

    QString m_tables;
    QString m_pictures;
};

} // namespace alloydex
